#!/usr/bin/python3
"""Draws the application mark and writes every icon file from it.

Run by hand from the repository root (needs python3-pil):  /usr/bin/python3 icons/draw_icons.py
The outputs are committed; the build only reads them.

Writes:
  icons/32x32.png, icons/128x128.png, icons/128x128@2x.png, icons/icon.icns
  icons/icon.ico        six PNG images in the order 32, 16, 24, 48, 64, 256
  icons/icon-32.rgba    the 32x32 image as raw RGBA (4096 bytes), the window's default icon
  web/public/logo.png   256x256, for the page
"""

import io
import os
import struct

from PIL import Image, ImageDraw

ACCENT = (0xFF, 0x2A, 0x85, 255)
BACK_TOP = (0x26, 0x22, 0x33)
BACK_BOTTOM = (0x12, 0x10, 0x1A)
MASTER = 1024
ICO_SIZES = (32, 16, 24, 48, 64, 256)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def draw_master(size=MASTER):
    """The mark at `size` pixels: a dark rounded square holding a pink TV with a play triangle."""
    s = size / 1024.0

    def sc(*values):
        return [round(v * s) for v in values]

    # Vertical gradient, clipped to a rounded square.
    gradient = Image.new('RGBA', (size, size))
    gd = ImageDraw.Draw(gradient)
    for y in range(size):
        t = y / max(1, size - 1)
        c = tuple(round(BACK_TOP[i] + (BACK_BOTTOM[i] - BACK_TOP[i]) * t) for i in range(3))
        gd.line([(0, y), (size, y)], fill=c + (255,))
    mask = Image.new('L', (size, size), 0)
    ImageDraw.Draw(mask).rounded_rectangle(sc(24, 24, 1000, 1000), radius=round(220 * s), fill=255)
    img = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    img.paste(gradient, (0, 0), mask)

    d = ImageDraw.Draw(img)
    # Antennas.
    d.line(sc(512, 300, 380, 170), fill=ACCENT, width=round(44 * s))
    d.line(sc(512, 300, 644, 170), fill=ACCENT, width=round(44 * s))
    d.ellipse(sc(346, 136, 414, 204), fill=ACCENT)
    d.ellipse(sc(610, 136, 678, 204), fill=ACCENT)
    # Screen frame.
    d.rounded_rectangle(sc(180, 290, 844, 790), radius=round(90 * s), outline=ACCENT, width=round(56 * s))
    # Stand.
    d.rounded_rectangle(sc(400, 830, 624, 872), radius=round(21 * s), fill=ACCENT)
    # Play triangle, centred optically in the screen.
    d.polygon([tuple(sc(440, 410)), tuple(sc(440, 670)), tuple(sc(650, 540))], fill=ACCENT)
    return img


def render(master, px):
    return master.resize((px, px), Image.LANCZOS)


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format='PNG', optimize=True)
    return buf.getvalue()


def write_ico(path, images):
    """An ICO container whose entries are PNG images, kept in the given order."""
    blobs = [png_bytes(im) for im in images]
    header = struct.pack('<HHH', 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    entries = b''
    for im, blob in zip(images, blobs):
        w, h = im.size
        entries += struct.pack(
            '<BBBBHHII', w if w < 256 else 0, h if h < 256 else 0, 0, 0, 1, 32, len(blob), offset
        )
        offset += len(blob)
    with open(path, 'wb') as f:
        f.write(header + entries + b''.join(blobs))


def main():
    master = draw_master()
    render(master, 32).save(os.path.join(HERE, '32x32.png'), optimize=True)
    render(master, 128).save(os.path.join(HERE, '128x128.png'), optimize=True)
    render(master, 256).save(os.path.join(HERE, '128x128@2x.png'), optimize=True)
    render(master, 512).save(os.path.join(HERE, 'icon.icns'), format='ICNS')
    ico_images = [render(master, px) for px in ICO_SIZES]
    write_ico(os.path.join(HERE, 'icon.ico'), ico_images)
    # Same pixels as the icon file's 32x32 PNG entry (PNG is lossless).
    with open(os.path.join(HERE, 'icon-32.rgba'), 'wb') as f:
        f.write(ico_images[0].convert('RGBA').tobytes())
    public = os.path.join(ROOT, 'web', 'public')
    os.makedirs(public, exist_ok=True)
    render(master, 256).save(os.path.join(public, 'logo.png'), optimize=True)


if __name__ == '__main__':
    main()
