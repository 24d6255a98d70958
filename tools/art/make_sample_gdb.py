#!/usr/bin/env python3
"""Writes the config.txt files, the DDS-only kit and the non-kit folder of the sample GDB.

The kit textures (kit.png) are drawn by draw_pictures.cpp.
"""
import struct
import sys
from pathlib import Path

ORDER = [
    "shirt.model", "short.model", "collar", "short.number.x", "short.number.y", "short.number.size",
    "back.number.y", "back.number.size", "back.number.style", "front.number.x", "front.number.y",
    "tight", "tightness", "name.y", "name.size", "name.style", "name.layout", "icon.type",
    "back.number.spacing", "front.number.size", "short.number.side", "short.number.enable",
    "back.number.enable", "front.number.enable", "name.enable", "name.shape",
    "shirt.color1", "shirt.color2", "shirt.color3", "short.color", "socks.color", "team.color1", "team.color2",
]

BASE = {
    "shirt.model": "12", "short.model": "3", "collar": "7", "short.number.x": "4", "short.number.y": "6",
    "short.number.size": "3", "back.number.y": "5", "back.number.size": "10", "back.number.style": "2",
    "front.number.x": "4", "front.number.y": "8", "tight": "0", "tightness": "6", "name.y": "9",
    "name.size": "1", "name.style": "2", "name.layout": "0", "icon.type": "1", "back.number.spacing": "4",
    "front.number.size": "5", "short.number.side": "0", "short.number.enable": "1",
    "back.number.enable": "1", "front.number.enable": "1", "name.enable": "1", "name.shape": "0",
}

KITS = {
    "Northbridge FC/Home": dict(BASE, **{"shirt.color1": "C8102E", "shirt.color2": "FFFFFF", "shirt.color3": "FFFFFF",
                                         "short.color": "FFFFFF", "socks.color": "C8102E", "team.color1": "C8102E",
                                         "team.color2": "FFFFFF"}),
    "Northbridge FC/Away": dict(BASE, **{"shirt.model": "140", "collar": "21", "shirt.color1": "1D3C78",
                                         "shirt.color2": "6CABDD", "shirt.color3": "F2C94C", "short.color": "1D3C78",
                                         "socks.color": "1D3C78", "team.color1": "1D3C78", "team.color2": "6CABDD",
                                         "front.number.enable": "0"}),
    "Harbour City/Home": dict(BASE, **{"shirt.model": "33", "short.model": "8", "collar": "45", "tight": "1",
                                       "shirt.color1": "FFFFFF", "shirt.color2": "0B6E4F", "shirt.color3": "0B6E4F",
                                       "short.color": "111111", "socks.color": "FFFFFF", "team.color1": "0B6E4F",
                                       "team.color2": "FFFFFF", "back.number.size": "12"}),
    "Eastvale Rovers/Home": dict(BASE, **{"shirt.model": "255", "collar": "75", "shirt.color1": "F28C28",
                                          "shirt.color2": "222222", "shirt.color3": "222222", "short.color": "222222",
                                          "socks.color": "F28C28", "team.color1": "F28C28", "team.color2": "222222"}),
    # A kit folder whose texture is still missing: config.txt only.
    "Harbour City/Third": dict(BASE, **{"shirt.model": "77", "collar": "3", "shirt.color1": "6A0DAD",
                                        "shirt.color2": "FFD700", "shirt.color3": "FFD700", "short.color": "6A0DAD",
                                        "socks.color": "6A0DAD", "team.color1": "6A0DAD", "team.color2": "FFD700"}),
}


def config_text(values):
    lines = [""] + [f"{key} = {values[key]}" for key in ORDER]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def tiny_dds():
    """A 4 x 4 uncompressed RGBA DDS picture: a valid file the game's loader could take."""
    header = struct.pack("<4sIIIIIII44sIIIIIIIIIIIII", b"DDS ", 124, 0x100F, 4, 4, 16, 0, 1, b"\0" * 44,
                         32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x1000, 0, 0, 0, 0)
    pixel = bytes([0x40, 0x80, 0x20, 0xFF])
    return header + pixel * 16


def main():
    gdb = Path(sys.argv[1])
    for name, values in KITS.items():
        folder = gdb / name
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "config.txt").write_bytes(config_text(values))
    dds_only = gdb / "Eastvale Rovers" / "Goalkeeper"
    dds_only.mkdir(parents=True, exist_ok=True)
    (dds_only / "kit.dds").write_bytes(tiny_dds())
    notes = gdb / "Notes"
    notes.mkdir(parents=True, exist_ok=True)
    (notes / "readme.txt").write_bytes(
        b"Sample GDB for trying the editor.\r\n"
        b"Every folder holding config.txt, kit.png, kit.dds or back.png is a kit folder.\r\n"
        b"This folder holds none of them, so the editor shows it as no kit.\r\n")


if __name__ == "__main__":
    main()
