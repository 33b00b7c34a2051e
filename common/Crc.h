// The 16-bit checksum that producers store in every channel record's Crc field: CRC-16 with
// polynomial 0x1021, start 0, no reflection and no final inversion, fed with two trailing zero
// bytes (the augmented form, equal to CRC-16/XMODEM of the data).
#pragma once

#include <cstdint>

#include "common/OscLayout.h"

// One byte of the checksum.
uint16_t Crc16Update(uint16_t crc, uint8_t byte);

// Over the first 32 bytes of ATCName, SSName and GroupName, then the seven BCD date and time
// bytes, then two zero bytes.
uint16_t CalcHeaderCrc(const OscFileHeader& header);
