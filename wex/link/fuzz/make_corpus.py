#!/usr/bin/env python3
"""Writes the seed corpus of the frame fuzzer: one valid frame of every type (and every
control code), each file opening with the byte that chooses the piece size in which the
fuzz body feeds the rest to the cutter, plus two whole conversations in one stream.

Run from anywhere; the files land in corpus/ beside this script."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")

SUBJECT_LEN = 32


def subject(text):
    raw = text.encode()[: SUBJECT_LEN - 1]
    return raw + b"\0" * (SUBJECT_LEN - len(raw))


def header(length, ftype, mid=7, inx=0, rqid=0, cont=0, flags=0, subj=""):
    """The 62-byte message header as sent: big-endian fields, the flags little-endian."""
    h = struct.pack(">IBHIHIHBI", length, ftype, mid, inx, 0, rqid, 0, cont, 0)
    h += struct.pack("<I", flags) + struct.pack(">H", 0) + subject(subj)
    assert len(h) == 62
    return h


def service_header(subj, data_len, rqid=10, svc_flags=0):
    """The 220-byte service header as sent."""
    total = 220 + data_len
    s = struct.pack(">IIII", total, 220, 0, data_len)
    s += b"Q" + subject(subj) + b"134" + b"01"
    s += struct.pack(">HQIQ", 0, 0x0000018F00000000, rqid, 0x1234)
    s += b"\0" * 16  # 76
    s += b"10.0.0.5".ljust(32, b"\0")  # 92
    s += b"\0" * 2 + b"0A1B2C3D4E5F" + b"\0" * 7  # 124, 126, 138
    s += b"A" + b"001" + b"12345" + b"00000" + b"00000" + b"KO" + b"EMP001"  # 145..171
    s += b"\0" * 16 + b"0000000000001" + b"KO" + b"00000"  # 172, 188, 201, 203
    s += struct.pack(">I", 0) + struct.pack("<H", svc_flags) + b"\0\0" + struct.pack(">H", 0) + b"\0\0"
    assert len(s) == 220, len(s)
    return s


def message(ftype, subj, data, flags=0, rqid=10, cont=0):
    body = service_header(subj, len(data), rqid) + data
    return header(62 + len(body), ftype, inx=3, rqid=rqid, cont=cont, flags=flags, subj=subj) + body


def publication(subj, seq, data):
    return header(64 + len(data), 5, inx=0x51, subj=subj) + struct.pack(">H", seq) + data


def list_frame(items):
    n = 62 + 220 + 1 + 33 * len(items)
    body = service_header("list.subject", n - 62 - 220)
    out = header(n, 6, subj="list.subject") + body + bytes([len(items)])
    for kind, subj in items:
        out += bytes([kind]) + subject(subj)
    assert len(out) == n
    return out


def control(code, payload):
    n = 66 + len(payload)
    return header(n, 31) + struct.pack(">I", code) + payload


KEY_PEM = b"-----BEGIN PUBLIC KEY-----\nMFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAK\n-----END PUBLIC KEY-----\n"

FRAMES = {
    "request": message(0, "stock.quote", b"005930".ljust(32, b" ")),
    "request_cipher": message(0, "order.new", bytes(range(48)), flags=0x08),
    "reply": message(1, "stock.quote", b"price=71200;volume=1532".ljust(40, b" "), cont=0),
    "reply_more": message(1, "stock.chart", bytes(range(64)), cont=1),
    "reply_error": message(1, "order.new", b"rejected", flags=0x20),
    "subscribe": header(62, 2, inx=0x51, subj="stock.tick.005930"),
    "cancel": header(62, 3, inx=0x51, subj="stock.tick.005930"),
    "publication": publication("stock.tick.005930", 17, b"71200 71300 120"),
    "list": list_frame([(2, "stock.tick.005930"), (3, "stock.tick.000660")]),
    "ready": header(62, 16),
    "heartbeat": header(62, 19),
    "ctrl_challenge": control(2, bytes([0x5A, 0xC3]) + struct.pack(">I", len(KEY_PEM)) + KEY_PEM),
    "ctrl_answer": control(
        3,
        bytes([0x99]) + struct.pack(">H", 7) + b"A" + b"\0" * 150 + b"10.0.0.5".ljust(16, b"\0")
        + b"SC" + struct.pack(">IHI", 0x80000000, 1, 8) + b"trustkey" + b"\0" * 1016,
    ),
    "ctrl_validate": control(
        4,
        struct.pack(">HH", 1, 7) + b"10.0.0.5".ljust(16, b"\0") + struct.pack(">H", 1) + b"Y"
        + b"\0" * 20 + b"welcome".ljust(32, b"\0"),
    ),
    "ctrl_session_close": control(5, b""),
    "ctrl_set_heartbeat": control(6, struct.pack(">HII", 7, 30, 90)),
    "ctrl_heartbeat_result": control(7, struct.pack(">II", 1, 0)),
    "ctrl_nagle_off": control(8, struct.pack(">H", 7) + b"F"),
}
assert len(FRAMES["ctrl_answer"]) == 1272
assert len(FRAMES["ctrl_validate"]) == 141

# Piece-size selectors (piece = byte + 1), spread over the files.
PIECES = [0, 2, 15, 63, 255]


def main():
    os.makedirs(OUT, exist_ok=True)
    for i, (name, frame) in enumerate(FRAMES.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(bytes([PIECES[i % len(PIECES)]]) + frame)
    login = ["ctrl_challenge", "ctrl_answer", "ctrl_validate", "ctrl_set_heartbeat",
             "ctrl_heartbeat_result", "ctrl_nagle_off", "ready"]
    session = ["subscribe", "publication", "request", "reply_more", "reply", "heartbeat", "list",
               "reply_error", "cancel", "ctrl_session_close"]
    with open(os.path.join(OUT, "stream_login"), "wb") as f:
        f.write(bytes([4]) + b"".join(FRAMES[n] for n in login))
    with open(os.path.join(OUT, "stream_session"), "wb") as f:
        f.write(bytes([0]) + b"".join(FRAMES[n] for n in session))


if __name__ == "__main__":
    main()
