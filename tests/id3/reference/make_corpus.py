# Writes MP3 files whose ID3v2 tags other tools made: mutagen, eyeD3, kid3-cli and id3v2
# (id3lib). A few are then changed the way other writers do it (unsynchronisation, an
# extended header), which none of these tools writes. Usage: make_corpus.py DIR
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

from mutagen.id3 import (APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK)

out = sys.argv[1]
rng = random.Random(20240614)
env = dict(os.environ, HOME=out)  # kid3-cli and eyeD3 keep their settings under HOME


def audio():
    # Silent MPEG-1 Layer III frames, so that every tool takes the file for an MP3.
    return (b"\xff\xfb\x90\x64" + bytes(413)) * 6


def jpeg(size):
    # A JPEG start (the tools look at it for the type) and bytes with many FF in them.
    body = bytes(rng.choice((0xFF, 0x00, 0xE0, rng.randrange(256))) for _ in range(size))
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00" + body + b"\xff\xd9"


def blank(name):
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        f.write(audio())
    return path


def mutagen_file(name, frames, version=4, sep="/"):
    path = blank(name)
    tags = ID3()
    for frame in frames:
        tags.add(frame)
    tags.save(path, v1=0, v2_version=version, v23_sep=sep)
    return path


def run(*command):
    done = subprocess.run(command, env=env, capture_output=True)
    if done.returncode != 0:
        sys.exit("%s failed: %s" % (command[0], done.stderr.decode(errors="replace")))


def common(enc, title, year="2004-05-06", genre="17"):
    return [TIT2(encoding=enc, text=title), TPE1(encoding=enc, text="Art\u00efst"),
            TALB(encoding=enc, text="Alb\u00fcm"), TCON(encoding=enc, text=genre),
            TRCK(encoding=enc, text="3/12"), TDRC(encoding=enc, text=year),
            COMM(encoding=enc, lang="eng", desc="", text="Comment \u00e9")]


# mutagen: each encoding, both versions, several values, players' comments, a big picture.
mutagen_file("m24_latin1.mp3", common(0, "Caf\u00e9 \u00dcber"))
mutagen_file("m24_utf16.mp3", common(1, "\u65e5\u672c\u8a9e \U0001F3B5", genre="Free Genre Text"))
mutagen_file("m24_utf16be.mp3", common(2, "Gr\u00fc\u00dfe \u2603"))
mutagen_file("m24_utf8.mp3", common(3, "\u00c5ngstr\u00f6m \u2713"))
mutagen_file("m23_utf16.mp3", common(1, "Drei \u2022 Zwei", genre="(17)"), version=3)
mutagen_file("m23_latin1.mp3", common(0, "Na\u00efve", genre="(31)Trance"), version=3)
multi = [TIT2(encoding=3, text=["Part One", "Part Two"]), TPE1(encoding=3, text=["Alpha", "Beta", "Gamma"]),
         TALB(encoding=3, text="Many"), TCON(encoding=3, text=["Rock", "31", "Synth Noise", "Rock"]),
         TRCK(encoding=3, text="11"), TDRC(encoding=3, text="1999"),
         COMM(encoding=3, lang="eng", desc="iTunNORM", text=" 0000044E 00000000"),
         COMM(encoding=3, lang="eng", desc="", text="The real one"),
         COMM(encoding=3, lang="deu", desc="", text="Not this one")]
mutagen_file("m24_multi.mp3", multi)
mutagen_file("m23_multi_utf16.mp3", [TIT2(encoding=1, text=["Eins", "Zwei"]), TPE1(encoding=1, text=["A", "B"]),
                                     TCON(encoding=1, text=["(8)", "Swing"])], version=3, sep=None)
mutagen_file("m24_picture_1mb.mp3", common(3, "Big Picture") +
             [APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg(1 << 20))])

# v2 and v1 with different values: id3lib writes only the v1 tag over mutagen's v2 tag.
path = mutagen_file("m24_and_v1.mp3", common(3, "Title Two"))
run("id3v2", "-1", "-t", "Title One", "-a", "Other Artist", path)

# eyeD3: the picture goes first, before the text frames.
path = blank("e23_utf16_picture.mp3")
with open(os.path.join(out, "cover.jpg"), "wb") as f:
    f.write(jpeg(1 << 20))
run("eyeD3", "--to-v2.3", "--encoding", "utf16", "-t", "\u00c9y\u00e9 Title", "-a", "Eye Artist", "-A", "Eye Album",
    "-n", "4", "-N", "9", "-G", "Rock", "-c", "Eye comment", "--add-image",
    os.path.join(out, "cover.jpg") + ":FRONT_COVER", path)
path = blank("e24_utf8.mp3")
run("eyeD3", "--to-v2.4", "--encoding", "utf8", "-t", "\u0160t\u011bst\u00ed", "-a", "Eye", "-A", "Four",
    "-n", "12", "-Y", "2011", "-G", "Trip-Hop", "-c", "Zw\u00f6lf", path)
path = blank("e24_latin1.mp3")
run("eyeD3", "--to-v2.4", "--encoding", "latin1", "-t", "L\u00e4tin", "-a", "Eye", "-n", "1", "-Y", "1970",
    "-G", "Jazz", path)

# kid3-cli: 2.3 through id3lib, 2.4 through TagLib, in its encodings.
# Each file is tagged alone in a folder of its own, and checked: kid3-cli has been seen to leave
# a file untagged without saying so, so it is tried again then.
os.mkdir(os.path.join(out, "kid3"))
for name, version, encoding in (("k23_latin1.mp3", 0, 0), ("k24_utf16.mp3", 1, 1), ("k24_utf8.mp3", 1, 2)):
    path = blank(os.path.join("kid3", name))
    for attempt in range(3):
        run("kid3-cli", "-c", "config Tag.id3v2Version %d" % version,
            "-c", "config Tag.textEncoding %d" % encoding, "-c", "tag 2",
            "-c", "set title 'Kid \u00df %s'" % name[:3], "-c", "set artist 'Kid Artist'",
            "-c", "set album 'Kid Album'", "-c", "set track 7", "-c", "set date 1999", "-c", "set genre Jazz",
            "-c", "set comment 'Kid comment'", "-c", "save", path)
        with open(path, "rb") as f:
            if f.read(3) == b"ID3":
                break
    else:
        sys.exit("kid3-cli did not tag " + name)
    os.rename(path, os.path.join(out, name))
os.rmdir(os.path.join(out, "kid3"))

# id3v2 (id3lib): version 2.3, Latin-1, genre as "(17)".
path = blank("i23_latin1.mp3")
run("id3v2", "-a", "Art\u00edst", "-t", "T\u00eftle", "-A", "Alb\u00fcm", "-y", "1987", "-T", "5/10", "-g", "17",
    "-c", "id3lib comment", path)
blank("untagged.mp3")


# ---- what other writers do to such tags ----

def read(name):
    with open(os.path.join(out, name), "rb") as f:
        return f.read()


def synchsafe(n):
    return bytes(((n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F))


def split_tag(data):
    size = sum((b & 0x7F) << (7 * (3 - i)) for i, b in enumerate(data[6:10]))
    return data[:10], data[10:10 + size], data[10 + size:]


def unsynchronise(data):
    out_ = bytearray()
    for i, b in enumerate(data):
        out_.append(b)
        if b == 0xFF and (i + 1 == len(data) or data[i + 1] >= 0xE0 or data[i + 1] == 0):
            out_.append(0)
    return bytes(out_)


def write(name, header, body, rest, flags):
    with open(os.path.join(out, name), "wb") as f:
        f.write(header[:5] + bytes((header[5] | flags,)) + synchsafe(len(body)) + body + rest)


# 2.3, unsynchronised as a whole, with a picture full of FF bytes.
mutagen_file("m23_ff_picture.mp3", common(1, "\u00ffnsync \u00ff\u00ff", genre="(17)") +
             [APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg(5000))], version=3)
header, body, rest = split_tag(read("m23_ff_picture.mp3"))
write("u23_whole.mp3", header, unsynchronise(body), rest, 0x80)
# The same tag with an extended header that holds a CRC.
write("x23_extended.mp3", header, b"\x00\x00\x00\x0a\x80\x00\x00\x00\x00\x00\x12\x34\x56\x78" + body, rest, 0x40)

# 2.4, every frame unsynchronised on its own, with a data-length indicator.
mutagen_file("m24_ff_picture.mp3", common(1, "\u00ffnsync Four") +
             [APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=jpeg(5000))])
header, body, rest = split_tag(read("m24_ff_picture.mp3"))
frames, pos = b"", 0
while pos + 10 <= len(body) and body[pos] != 0:
    size = sum((b & 0x7F) << (7 * (3 - i)) for i, b in enumerate(body[pos + 4:pos + 8]))
    data = body[pos + 10:pos + 10 + size]
    stored = synchsafe(len(data)) + unsynchronise(data)
    frames += body[pos:pos + 4] + synchsafe(len(stored)) + body[pos + 8:pos + 9] + bytes((body[pos + 9] | 0x03,)) + stored
    pos += 10 + size
write("u24_frames.mp3", header, frames, rest, 0)
# 2.4 with an extended header that holds a CRC.
write("x24_extended.mp3", header, b"\x00\x00\x00\x0c\x01\x20\x05\x00" + synchsafe(0x12345) + body, rest, 0x40)
os.remove(os.path.join(out, "cover.jpg"))
shutil.rmtree(os.path.join(out, ".config"), ignore_errors=True)


# ---- what some writers get wrong, or rarely do ----

def frames_of(body, version):
    # (id, flags, data) of each frame, up to the padding.
    out, pos = [], 0
    while pos + 10 <= len(body) and body[pos] != 0:
        size = struct.unpack(">I", body[pos + 4:pos + 8])[0]
        if version == 4:
            size = sum((b & 0x7F) << (7 * (3 - i)) for i, b in enumerate(body[pos + 4:pos + 8]))
        out.append((body[pos:pos + 4], body[pos + 8:pos + 10], body[pos + 10:pos + 10 + size]))
        pos += 10 + size
    return out, len(body) - pos


def rebuild(name, header, frames, padding, plain=False):
    body = b""
    for fid, flags, data in frames:
        size = struct.pack(">I", len(data)) if plain or header[3] == 3 else synchsafe(len(data))
        body += fid + size + flags + data
    write(name, header, body + bytes(padding), rest, 0)


# 2.4 with plain frame sizes, as one common player writes them: read as synchsafe, the size of
# a long UTF-16BE title (279, read 151) lands on a zero byte inside it, and the size of a
# picture (4928, read 2496) in its zeros.
long_title = "Plain Sizes And A Title Long Enough To Cross A Hundred And Twenty Eight Bytes " \
             "In Sixteen Bits, Written By A Player That Knows No Synchsafe!"[:150]
mutagen_file("p24_source.mp3", common(2, long_title))
header, body, rest = split_tag(read("p24_source.mp3"))
frames, padding = frames_of(body, 4)
rebuild("p24_plain_sizes.mp3", header, frames, padding, plain=True)
picture = jpeg(0)[:20] + bytes(rng.randrange(1, 256) for _ in range(1000))
picture += bytes(4928 - 14 - len(picture) - 2) + b"\xff\xd9"
apic = (b"APIC", b"\x00\x00", b"\x00image/jpeg\x00\x03\x00" + picture)
assert len(apic[2]) == 4928
mutagen_file("p24_source.mp3", common(3, "After The Picture"))
header, body, rest = split_tag(read("p24_source.mp3"))
frames, padding = frames_of(body, 4)
rebuild("p24_plain_picture.mp3", header, [apic] + frames, padding, plain=True)
os.remove(os.path.join(out, "p24_source.mp3"))

# Compressed frames (zlib), which the tools here read but do not write: every text frame of a
# 2.3 tag (the size it inflates to first) and of a 2.4 tag (with its data length).
for version in (3, 4):
    source = "c2%d_source.mp3" % version
    mutagen_file(source, common(1 if version == 3 else 3, "Squeezed Title %d" % version), version=version)
    header, body, rest = split_tag(read(source))
    frames, padding = frames_of(body, version)
    squeezed = []
    for fid, flags, data in frames:
        if version == 3:
            squeezed.append((fid, bytes((flags[0], flags[1] | 0x80)), struct.pack(">I", len(data)) + zlib.compress(data)))
        else:
            squeezed.append((fid, bytes((flags[0], flags[1] | 0x09)), synchsafe(len(data)) + zlib.compress(data)))
    rebuild("c2%d_compressed.mp3" % version, header, squeezed, padding)
    os.remove(os.path.join(out, source))

# 2.3 genre references that are words: Remix and Cover.
# TagLib keeps them as written; mutagen, the reference for this file, reads them so.
path = mutagen_file("g23_remix_cover.mp3", common(0, "Remixed", genre="(RX)(CR)"), version=3)
assert ID3(path)["TCON"].genres == ["Remix", "Cover"]
