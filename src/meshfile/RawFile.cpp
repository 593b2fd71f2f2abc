// RawFile's two operations built on Write and Read: length-prefixed blocks.
#include "meshfile/RawFile.h"

RawFile::~RawFile() = default;

int32_t RawFile::WriteBlock(const void* bytes, uint16_t length, uint32_t& transferred) {
  const uint8_t prefix[2] = {uint8_t(length & 0xFF), uint8_t(length >> 8)};
  int32_t result = Write(prefix, 2, transferred);
  if (result != 0) return result;
  if (transferred != 2) return -1;
  if (length == 0) return 0;
  result = Write(bytes, length, transferred);
  transferred += 2;
  return result;
}

int32_t RawFile::ReadBlock(void* buffer, uint16_t& length, uint32_t& transferred) {
  length = 0;
  uint8_t prefix[2] = {0, 0};
  int32_t result = Read(prefix, 2, transferred);
  if (result != 0) return result;
  if (transferred != 2) return -1;
  const uint16_t value = uint16_t(prefix[0] | (prefix[1] << 8));
  if (value == 0) return 0;
  result = Read(buffer, value, transferred);
  transferred += 2;
  length = value;
  return result;
}

int32_t SeekTo(RawFile& file, uint64_t position) {
  return file.SeekFromStart(uint32_t(position), uint32_t(position >> 32));
}
