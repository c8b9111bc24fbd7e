"""A release built from real song files (made with ffmpeg, tagged with mutagen and
metaflac) shows the fixes the store rules ask for: featured artists split off,
explicit marks, export leftovers, capitals, genre variants, titles from file names
and a CMYK cover."""
import json
import os
import subprocess
import sys
import tempfile

from mutagen.flac import FLAC
from mutagen.id3 import ID3, TIT2, TPE1, TPE2, TALB, TCON, TDRC
from mutagen.mp4 import MP4

TOOL = os.environ["ZAVRIN_TAGTOOL"]
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def sh(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tone(path):
    sh("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-ac", "1", path)


def flac(folder, name, **tags):
    path = os.path.join(folder, name)
    tone(path)
    f = FLAC(path)
    for k, v in tags.items():
        f[k] = v
    f.save()
    return path


def main():
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "Release")
        os.mkdir(folder)
        common = {"album": "BEST OF ME FINAL", "albumartist": "Ann", "genre": "R&B", "date": "2024"}
        first = flac(folder, "01 one.flac", title="Song_final_v2", artist="Ann", tracknumber="1", **common)
        cover = os.path.join(root, "cover.jpg")
        sh("convert", "-size", "40x30", "xc:#e02020", "-colorspace", "CMYK", cover)
        sh("metaflac", f"--import-picture-from=3|image/jpeg|||{cover}", first)

        mp3 = os.path.join(folder, "02 two.mp3")
        sh("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=duration=0.3", "-ac", "1", "-b:a", "64k", mp3)
        tags = ID3()
        tags.add(TIT2(encoding=3, text="SONG FINAL"))
        tags.add(TPE1(encoding=3, text="Ann feat. Bob"))
        tags.add(TPE2(encoding=3, text="Ann"))
        tags.add(TALB(encoding=3, text="BEST OF ME FINAL"))
        tags.add(TCON(encoding=3, text="Hip Hop"))
        tags.add(TDRC(encoding=3, text="2024"))
        tags.save(mp3)

        flac(folder, "03 three.flac", title="Night (Explicit)", artist="Ann", tracknumber="3", **common)
        flac(folder, "04 four.flac", title="Late (feat. Cy)", artist="Ann", tracknumber="4", **common)
        flac(folder, "05 - ann - my_song.flac", artist="Ann", tracknumber="5", **common)

        m4a = os.path.join(folder, "06 six.m4a")
        sh("ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=duration=0.3", "-ac", "1", "-c:a", "aac", m4a)
        mp4 = MP4(m4a)
        mp4["\xa9nam"] = ["Ride ft. Dee (Radio Edit)"]
        mp4["\xa9ART"] = ["Ann"]
        mp4["aART"] = ["Ann"]
        mp4["\xa9alb"] = ["BEST OF ME FINAL"]
        mp4["\xa9gen"] = ["R&B"]
        mp4["trkn"] = [(6, 0)]
        mp4.save()

        flac(folder, "07 seven.flac", title="Calm", artist="Ann", tracknumber="7", genre="Lo-Fi",
             album="BEST OF ME FINAL", albumartist="Ann", date="2024")
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not a song")

        out = subprocess.run([TOOL, "release", "--me", "Zed", folder], check=True, capture_output=True)
        release = json.loads(out.stdout)

    check("artist", release["artist"], "Ann")
    check("year", release["year"], "2024")
    check("genre", release["genre"], "R&B")
    check("pending_title", release["pending_title"], "Best of Me Final")
    check("pending_genre", release["pending_genre"], "R&B/Soul")
    check("copyright", release["copyright"], "2024 Ann")
    cover = release["cover"]
    check("cover", (cover and cover["mime"], cover and cover["width"], cover and cover["height"],
                    cover and cover["cmyk"]), ("image/jpeg", 40, 30, True))
    tracks = release["tracks"]
    check("track count", len(tracks), 7)
    if len(tracks) != 7:
        return
    by_name = {t["file_name"]: t for t in tracks}

    def fix_of(name):
        return by_name[name]["fix"]

    check("leftovers", fix_of("01 one.flac"),
          {"title": "Song", "feat": "", "artist": "", "genre": None, "explicit": False})
    two = fix_of("02 two.mp3")
    check("capitals and artist feat", (two["title"], two["feat"], two["artist"], two["genre"]),
          ("Song Final", "Bob", "", "Hip-Hop/Rap"))
    check("field waits for the reveal", by_name["02 two.mp3"]["title"], "SONG FINAL")
    three = fix_of("03 three.flac")
    check("explicit", (three["title"], three["explicit"]), ("Night", True))
    four = by_name["04 four.flac"]
    check("exact feat form is split at once", (four["title"], four["feat"], four["fix"]), ("Late", "Cy", None))
    five = by_name["05 - ann - my_song.flac"]
    check("missing title", (five["title_missing"], five["title_suggestion"], five["fix"]), (True, "My Song", None))
    six = fix_of("06 six.m4a")
    check("trailing bracket group stays", (six and six["title"], six and six["feat"]), ("Ride (Radio Edit)", "Dee"))
    seven = fix_of("07 seven.flac")
    check("track genre variant", seven and seven["genre"], "Hip-Hop/Rap")
    check("colour slots", [t["color_slot"] for t in tracks], list(range(7)))
    ids = [t["id"] for t in tracks]
    check("ids grow by one", ids, list(range(ids[0], ids[0] + 7)))
    # track fixes (01, 02, 03, 06, 07) + title + genre + CMYK cover
    check("pending fixes", release["pending_fixes"], 8)

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
