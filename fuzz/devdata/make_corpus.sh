#!/usr/bin/env bash
# Writes the seeds of the record fuzz targets from the reply fixtures (run by hand; the seeds are committed).
set -euo pipefail
cd "$(dirname "$0")"
fixtures=../../tests/fixtures/pjl
mkdir -p corpus_record corpus_forms

# fuzz_device_record: select, four bytes of groups (little-endian), split, then reply and device ID.
# A whole reply with its query, groups 0x2011C (system, trays, bins, emulations, duplex), kind 1.
{ printf '\x01\x1c\x01\x02\x00\x00'; cat "$fixtures/full_reply.pjl"; } > corpus_record/full_reply
# A device ID alone, groups 0x80402 (state, model, engine status), kind 8.
{ printf '\x1c\x02\x04\x08\x00\x00'; printf 'MFG:Maker;CMD:PJL,HLCS;MDL:Model 1;STS:40300/10001/42005,1;'; } \
  > corpus_record/device_id
# An emulation reply with its query.
printf '\x03\x00\x00\x10\x00\x00@PJL INFO HLCS\r\nMEMORYUSAGE=USER\r\nIMAGEROTATION=POSSIBLE\r\nOTHER="x"\r\n\f' \
  > corpus_record/emulation

# fuzz_record_forms: select (kind), flags, groups, check letter, then the parts of the PMInfo.
printf '\x04\xff\xff\xff\xff\xff\xff\xff\xff\x00\x02\x02\x02\x05ModelA\x02\x03\x31.0\x00\x10\x00\x00\x02\x04Mkr1' \
  > corpus_forms/options_and_trays
printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\x02\x80\x00\x00\x08\x02\x01\x02\x02\x04TPDL\x02\x04\x31.00' \
  > corpus_forms/printer
