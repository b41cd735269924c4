#!/usr/bin/env python3
"""Writes the seed inputs of the set-up fuzz targets beside this script."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SEEDS = {
    "corpus_installer": {
        # First byte: bit 0 puts the printer's section header in front, bit 1 the per-user mark.
        "all_keys": b"\x01DefaultRst=HLCSDEF.rsb\r\nSetUserCode=12345678\r\nSetUserID=user01\r\nSetOwnerID=Owner\r\n"
                    b"SetAuthenticationNetworkKey=key1\r\nSetAuthenticationSecureMode=1\r\nSetAuthenticationMode=1\r\n"
                    b"SetAuthenticationUserName=alice\r\nHLCSDirectory=%SYSTEMROOT%\\Data\r\n"
                    b"HLCSDirectoryClient=\\\\srv\\share\r\nSpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=ON\r\n",
        "empty_values": b"\x03SetUserCode=\r\nSetAuthenticationUserName=\r\nSpoolDirectory=\r\nSpoolDirectoryAll=ON\r\n"
                        b"HLCSDirectory=\r\nBatchInstallDone=1\r\n",
        "outside_file": b"\x01DefaultRst=C:\\outside\\keep.rst\r\n[us]\r\nNumDefqualityfiles=1\r\n"
                        b"Defqualityfiles1=C:\\outside\\q.rsq\r\n",
    },
    "corpus_csr": {
        "two_sections": b"\x00[\\\\CSR|srv\\p1]\r\nA=1\r\n[p1]\r\nA=2\r\n",
        "shift_jis": b"\x01[\\\\CSR|x\x81[p1]\r\nk=1\r\n[\x95[\\\\CSR|]\r\n\x81",
    },
    "corpus_locallow": {
        # First byte: bit 0 a well-formed old INI start, bit 1 a well-formed default file start; then the split.
        "lists": b"\x03\x00\x40Count=2\r\nPresetList0=C:\\Users\\u\\AppData\\LocalLow\\_hlcs\\b.rst\r\n"
                 b"QualityCount=1\r\nQualityList0=..\r\n[us]\r\nStampCount=1\r\n"
                 b"NumDeficonfiles=2\r\nDeficonfiles1=%sysdir%a.rsd\r\nDeficonfiles2=%sysdir%..\\x\r\n",
    },
}

for folder, files in SEEDS.items():
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(data)
