#!/usr/bin/env python3
"""How the two pictures are textured, read from the data files make_art writes.

For each picture: the share of its pixels that stand alone (all four neighbours agree with one
another and differ from the pixel: the dots of a dither), the share that are flat (all four
neighbours the same colour as the pixel), and how many colour indexes it uses.

Usage: python3 bench/art/texture.py [DATA_DIR]   (default: build/data)
"""
import os
import sys


def band_of_first(data):
    # One block, stored bottom row first.
    width, height = (data[0] | data[1] << 8) // 8, data[2] | data[3] << 8
    rows = [data[4 + r * width:4 + (r + 1) * width] for r in range(height)]
    return [list(row) for row in reversed(rows)]


def band_of_second(data):
    # 160 strips of 2 x 100, strip k at columns 318 - 2k and 319 - 2k, each bottom row first.
    band = [[0] * 320 for _ in range(100)]
    for k in range(160):
        at = 204 * k + 4
        for row in range(100):
            for col in range(2):
                band[99 - row][318 - 2 * k + col] = data[at + row * 2 + col]
    return band


def texture(band):
    height, width = len(band), len(band[0])
    alone = flat = cells = 0
    for y in range(1, height - 1):
        for x in range(1, width - 1):
            c = band[y][x]
            around = {band[y][x - 1], band[y][x + 1], band[y - 1][x], band[y + 1][x]}
            cells += 1
            if len(around) == 1:
                if c in around:
                    flat += 1
                else:
                    alone += 1
    colours = {c for row in band for c in row}
    return 100.0 * alone / cells, 100.0 * flat / cells, len(colours)


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else "build/data"
    for name, reader in (("VELD1.GFX", band_of_first), ("VELD2.GFX", band_of_second)):
        with open(os.path.join(data_dir, name), "rb") as f:
            data = f.read()[7:]
        alone, flat, colours = texture(reader(data))
        print(f"{name}: {alone:.1f} % of pixels stand alone, {flat:.1f} % flat, {colours} colours")


if __name__ == "__main__":
    main()
