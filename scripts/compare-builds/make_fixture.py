# The inputs scripts/compare-builds/run gives both programs: good and damaged PNGs, IM0
# texts and folders of them.
#
#   python3 make_fixture.py REPOSITORY OUTPUT_FOLDER
import os, shutil, struct, sys, zlib

repo, out = sys.argv[1], sys.argv[2]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)

def chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xffffffff
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)

def png(path, width, height, color_type, rows, palette=None, trns=None, depth=8):
    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    with open(os.path.join(out, path), "wb") as f:
        f.write(data)

def copy(src, dst):
    os.makedirs(os.path.dirname(os.path.join(out, dst)) or out, exist_ok=True)
    shutil.copy(os.path.join(repo, src), os.path.join(out, dst))

copy("examples/heart_rgb.png", "heart.png")
copy("examples/smiley_rgba.png", "smiley.png")
copy("examples/tick_palette.png", "tick.png")
copy("examples/heart_rgb.hex", "heart.hex")
copy("examples/heart_rgb.dec", "heart.dec")
copy("examples/heart_rgb.cmd", "heart.cmd")
copy("examples/tick_palette.hex", "tick.hex")
for name in ["basn0g08.png", "basn6a08.png", "basi3p04.png", "xcsn0g01.png", "xd0n2c08.png",
             "xc9n2c08.png", "xhdn0g08.png", "xs1n0g01.png", "xdtn0g01.png", "s01n3p01.png",
             "basn2c16.png", "tbrn2c08.png"]:
    copy("tests/data/pngsuite/" + name, name)
for name in os.listdir(os.path.join(repo, "tests/data/regressions/png")):
    copy("tests/data/regressions/png/" + name, name)

# A gradient larger than IM0 allows, RGB.
png("big.png", 300, 40, 2,
    [bytes(v for x in range(300) for v in (x % 256, y * 6, (x * 7 + y) % 256)) for y in range(40)])
# Many colours in a small RGB image: over budget at its own size.
png("many.png", 64, 64, 2,
    [bytes(v for x in range(64) for v in ((x * 4) % 256, (y * 4) % 256, (x * y) % 256))
     for y in range(64)])
# A palette image with an index beyond its PLTE, complete with IEND.
png("beyond.png", 4, 2, 3, [bytes([0, 1, 0, 1]), bytes([1, 3, 0, 0])],
    palette=[(0, 0, 0), (255, 255, 255)])
# An RGB image with exactly 300 colours (over 256).
png("colors300.png", 30, 10, 2,
    [bytes(v for x in range(30) for v in (x * 8, y * 20, 7)) for y in range(10)])
# RGBA: one transparent pixel; partly transparent; nothing opaque.
png("one.png", 1, 1, 6, [bytes([10, 20, 30, 0])])
png("semi.png", 2, 1, 6, [bytes([10, 20, 30, 128, 40, 50, 60, 255])])
png("zero_alpha.png", 2, 1, 6, [bytes([10, 20, 30, 0, 40, 50, 60, 0])])

smiley = open(os.path.join(out, "smiley.png"), "rb").read()
open(os.path.join(out, "trunc.png"), "wb").write(smiley[:len(smiley) // 2])
open(os.path.join(out, "header_only.png"), "wb").write(smiley[:20])
open(os.path.join(out, "notpng.png"), "wb").write(b"hello, not a png\n")
open(os.path.join(out, "empty.png"), "wb").write(b"")
open(os.path.join(out, "empty.txt"), "wb").write(b"")
open(os.path.join(out, "blank.txt"), "wb").write(b"  \n\t\n")
hexdata = open(os.path.join(out, "heart.hex"), "rb").read()
open(os.path.join(out, "trunc.hex"), "wb").write(hexdata[: len(hexdata) // 2])
open(os.path.join(out, "bad.hex"), "wb").write(b"494D30ZZ\n")
open(os.path.join(out, "odd.hex"), "wb").write(hexdata.strip()[:-1] + b"\n")
dec = open(os.path.join(out, "heart.dec"), "rb").read()
open(os.path.join(out, "trunc.dec"), "wb").write(dec[: len(dec) // 2])
open(os.path.join(out, "neg.dec"), "wb").write(b"73 77 48 -5 3\n")
cmd = open(os.path.join(out, "heart.cmd"), "rb").read()
open(os.path.join(out, "trunc.cmd"), "wb").write(cmd[: len(cmd) // 2])
open(os.path.join(out, "huge.txt"), "wb").write(b"1 " * 600000)
open(os.path.join(out, "binary.bin"), "wb").write(bytes(range(256)) * 4)

os.makedirs(os.path.join(out, "icons/sub"))
copy("examples/heart_rgb.png", "icons/a.png")
copy("examples/tick_palette.png", "icons/b.PNG")
copy("examples/smiley_rgba.png", "icons/sub/c.png")
open(os.path.join(out, "icons/readme.txt"), "wb").write(b"not an icon\n")
os.makedirs(os.path.join(out, "mixed"))
copy("examples/heart_rgb.png", "mixed/a.png")
open(os.path.join(out, "mixed/b.png"), "wb").write(smiley[:len(smiley) // 2])
copy("examples/tick_palette.png", "mixed/c.png")
open(os.path.join(out, "mixed/d.png"), "wb").write(b"not a png at all")
copy("tests/data/pngsuite/xcsn0g01.png", "mixed/e.png")
copy("examples/smiley_rgba.png", "mixed/f.png")
os.makedirs(os.path.join(out, "dup/sub"))
copy("examples/heart_rgb.png", "dup/a.png")
copy("examples/tick_palette.png", "dup/sub/a.png")
os.makedirs(os.path.join(out, "emptydir"))
os.makedirs(os.path.join(out, "bad_only"))
open(os.path.join(out, "bad_only/x.png"), "wb").write(b"junk")
open(os.path.join(out, "bad_only/y.png"), "wb").write(smiley[:30])
open(os.path.join(out, "afile"), "wb").write(b"a plain file\n")
# A name with bytes that are not UTF-8 and one with a newline.
open(os.path.join(out, b"caf\xe9.png".decode("utf-8", "surrogateescape")), "wb").write(smiley[:40])
open(os.path.join(out, "new\nline.png"), "wb").write(b"junk")
copy("examples/heart_rgb.png", "sp ace.png")

# libpng's warnings: an ancillary chunk with a wrong checksum, after the image data (a file
# that still reads) and before it in a file that then ends early.
def with_chunk(data, kind, payload, before_iend, bad_crc=True):
    crc = zlib.crc32(kind + payload) & 0xffffffff
    if bad_crc:
        crc ^= 1
    raw = struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", crc)
    if before_iend:
        at = data.rindex(b"IEND") - 4
    else:
        at = 8 + 25  # after IHDR
    return data[:at] + raw + data[at:]
heart = open(os.path.join(out, "heart.png"), "rb").read()
open(os.path.join(out, "warn.png"), "wb").write(with_chunk(heart, b"tEXt", b"k\0v", True))
open(os.path.join(out, "warn_early.png"), "wb").write(with_chunk(heart, b"tEXt", b"k\0v", False))
warned = with_chunk(smiley, b"tEXt", b"k\0v", False)
open(os.path.join(out, "warn_trunc.png"), "wb").write(warned[: len(warned) - 60])
os.makedirs(os.path.join(out, "warned"))
open(os.path.join(out, "warned/a.png"), "wb").write(with_chunk(heart, b"tEXt", b"k\0v", True))
open(os.path.join(out, "warned/b.png"), "wb").write(warned[: len(warned) - 60])
copy("examples/tick_palette.png", "warned/c.png")
open(os.path.join(out, "warned/d.png"), "wb").write(with_chunk(smiley, b"tEXt", b"k\0v", False))
