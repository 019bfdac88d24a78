/* Algorithm codes: the `protocol` byte of a chip record. It travels to the
 * programmer in the transaction header and tells the firmware (and our
 * emulator) how to drive the chip; the application itself gives a few values
 * behaviour of their own (noted below). One table, shared by the catalogue
 * data, the emulator and the application. Plain C so libpellora can use it. */
#ifndef BRENVO_ALGORITHM_CODES_H
#define BRENVO_ALGORITHM_CODES_H

enum BrenvoAlgorithmCode {
  /* No chip, or a chip that is only tested pin by pin (logic ICs): the data
   * area is hidden and only the test command is enabled. */
  kAlgoNone = 0,
  /* 8051 family with an encryption table (AT89C51/52 style): the extra area is
   * the "Encry.TB"; with bit 0 of voltage_b its first 16 bytes are not verified. */
  kAlgo8051Encryption = 1,
  /* UV-erasable parallel EPROM, byte-wide (27C64 ... 27C080): programming only
   * clears bits, no electrical erase. */
  kAlgoParallelEprom = 2,
  /* 25-series SPI NOR flash (JEDEC ID 9Fh, page program, chip erase); also the
   * set that serial-flash auto-detection indexes. `variant` bit 0: 4-byte
   * addresses; high nibble 2: 16-pin package. `voltage_a` low nibble: supply,
   * 0 = 3.3 V, 1 = 1.8 V. */
  kAlgoSpiFlash25 = 3,
  /* 8051 family with option bytes and a factory 64-byte unique value that can
   * be read for the serial-number library (STC-style parts). */
  kAlgo8051OptionUnique = 4,
  /* Parallel EEPROM, byte or page write, with software data protection
   * (28C16 ... 28C256, AT28C64B ...). */
  kAlgoParallelEeprom = 5,
  /* Parallel NOR flash with JEDEC command sets and an ID (29F, 39SF, 49F ...). */
  kAlgoParallelFlash = 6,
  /* I2C serial EEPROM (24Cxx). */
  kAlgoI2cEeprom = 7,
  /* Microwire serial EEPROM (93Cxx), 8-bit organisation. */
  kAlgoMicrowireEeprom = 8,
  /* SPI serial EEPROM (25xx0x0, AT25 ...), status register with BP bits. */
  kAlgoSpiEeprom = 9,
  /* Atmel/Adesto AT45 DataFlash (page size 256/264, sector protection, lockdown). */
  kAlgoDataFlash = 10,
  /* AVR in-system serial programming: flash, EEPROM, fuses, lock, calibration. */
  kAlgoAvrIsp = 11,
  /* Early AVR (AT90S, ATtiny11/12/15 ...) with one fuse byte and lock levels. */
  kAlgoAvrClassic = 12,
  /* PIC with 14-bit words (PIC12F6xx, PIC16F): configuration word(s) at 2007h. */
  kAlgoPic14 = 13,
  /* Baseline PIC with 12-bit words (PIC10F, PIC12F50x, PIC16F5x). */
  kAlgoPic12 = 14,
  /* PIC18 with configuration bytes at 300000h. */
  kAlgoPic18 = 15,
  /* PIC18 J-series: configuration words at the end of program memory. */
  kAlgoPic18J = 16,
  /* 8051 family with lock bits only (AT89S, P89, W78 ...). */
  kAlgo8051Lock = 17,
  /* UV-erasable parallel EPROM, 16-bit wide (27C1024, 27C4096): code shown in words. */
  kAlgoParallelEprom16 = 18,
  /* Many-time programmable parallel flash erased with a high voltage on the
   * programmer's VPP/A9 drivers (SST27SF, Winbond W27C): offers the
   * programming-voltage choice and a protect-chip option. */
  kAlgoMtpFlash = 19,
  /* 8051 family with an encryption table of the second kind (W78E/SST89 style). */
  kAlgo8051Encryption2 = 133,
  /* Static RAMs (tested, never programmed): 208 = 8-bit SRAM in the ZIF socket. */
  kAlgoSramFirst = 208,
  kAlgoSram8 = 208,
  kAlgoSramLast = 223,
  /* Programmable logic with JEDEC fuse maps; `variant` selects the geometry.
   * 224 = GAL/ATF 16V8/20V8/22V10 family, 225 = GAL20RA10, 226 = GAL6001/6002 style. */
  kAlgoPldFirst = 224,
  kAlgoPldGal = 224,
  kAlgoPldGalRa = 225,
  kAlgoPldGal6001 = 226,
  kAlgoPldLast = 239
};

#endif
