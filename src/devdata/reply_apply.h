// Applying a device's reply (PJL sections and IEEE 1284 device ID) to a device record.
#pragma once

#include <cstdint>

#include "pjl_tokenizer.h"
#include "records.h"

namespace lumdat {

// ApplyCentroData - checks the reply tree against its query and applies it; 0, 87, 8 or a reply error.
DWORD ApplyCentroData(CentroData* reply, uint32_t required, PrnInfoEx* rec);
// ParsePjlReply - tokenizes and applies every section of text[0, end); adds the groups supplied.
DWORD ParsePjlReply(PrnInfoEx* rec, char* text, char* end, uint32_t* supplied);
// ParseDeviceId - applies the KEY:VALUE; pairs of an IEEE 1284 device ID; 0 or 8.
DWORD ParseDeviceId(const char* text, const char* end, PrnInfoEx* rec);
bool IsErrorStatusCode(uint32_t code);

void ApplyTrayInquirySection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec);
void ParseConfigDeviceSection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec);
void ParseOutBinSection(const TokenEntry* e, uint32_t n, PrnInfoEx* rec);
void SetEmulUniqInfo(const TokenEntry* e, uint32_t n, PrnInfoEx* rec);

// A decimal number as the C runtime's atol reads it, in 32 bits.
int32_t ParseLong(const char* text);

}  // namespace lumdat
