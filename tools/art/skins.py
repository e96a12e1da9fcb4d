"""The built-in skins: folder names, image sizes and the shipped settings."""
from dataclasses import dataclass, field

from geometry import FULL_SCALE_DB

# Sections and keys in the order the shipped files carry them.
INI_LAYOUT = (
    ("Mask", ("Image", "Color", "Overlay", "Interlace")),
    ("Gauge", ("Visible", "Vibrate", "Flash", "FlashColor", "Smooth")),
    ("Needle", ("Visible", "Avg", "Width", "Height")),
    ("Bars", ("VisibleInside", "VisibleOutside", "VisiblePeakDrop", "ColorPeak", "ColorPeakTop",
              "ColorPeakMiddle", "ColorPeakBottom", "VisibleFill", "ColorCenterFill", "Width")),
    ("Wave", ("Visible", "Color", "Width")),
    ("Clock", ("Visible", "Color")),
)

# The labelled marks of the printed VU scale, each with the fraction of full deflection the
# needle stands at on it (geometry.py): the meter puts its standard types' needles by them.
SCALE_DB = (-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3)


def scale_marks():
    return ", ".join("%d %.5f" % (db, 10.0 ** ((db - FULL_SCALE_DB) / 20.0)) for db in SCALE_DB)


FACE_SIZE_LARGE = (990, 540)
FACE_SIZE_SMALL = (928, 479)
MASK_SIZE = (928, 479)
STUDIO_FACE_SIZE = (1040, 620)
EMBER_FACE_SIZE = (1040, 560)


@dataclass
class Skin:
    name: str
    folder: str          # relative to the top-level skin folder, "" for that folder itself
    face_size: tuple
    needle_size: tuple
    settings: dict = field(default_factory=dict)
    root: str = "Brivex"  # the top-level skin folder under resources/skins, one archive each
    mask_size: tuple = MASK_SIZE
    # Where the meter's line of digits goes on the left gauge, as fractions of the face: its
    # centre, its baseline, and its color (0x00BBGGRR). The Brivex faces keep it below the
    # clock or the face's name, clear of the cover's lettering; the drawn meters above their
    # scale's arc (Studio, whose cover carries a plate there) or between the arc and "VU"
    # (Ember).
    readout: tuple = (0.5, 0.9, 16777215)

    def value(self, section, key):
        return self.settings[section][key]

    def color(self, section, key):
        """A stored 0x00BBGGRR color as an (r, g, b) triple of 0..1 floats."""
        v = self.value(section, key)
        return ((v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, ((v >> 16) & 0xFF) / 255.0)

    def key_rgb(self):
        v = self.value("Mask", "Color")
        return (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF)

    def ini_text(self):
        lines = []
        for section, keys in INI_LAYOUT:
            if lines:
                lines.append("")
            lines.append("[%s]" % section)
            lines.extend("%s=%d" % (key, self.settings[section][key]) for key in keys)
        lines.extend(["", "[Scale]", "Marks=" + scale_marks()])
        x, y, color = self.readout
        lines.extend(["", "[Readout]", "X=%g" % x, "Y=%g" % y, "Color=%d" % color])
        return "\r\n".join(lines) + "\r\n"


def _settings(columns, index):
    out = {}
    for (section, key), values in columns.items():
        out.setdefault(section, {})[key] = values[index]
    return out


# One row per key, one column per skin: Brivex, Classic, Red, Shades, Spark, Studio, Ember.
_TABLE = {
    ("Mask", "Image"): (1, 0, 1, 1, 0, 1, 1),
    ("Mask", "Color"): (16711680, 2688511, 16711680, 16711680, 10357169, 16711935, 16711935),
    ("Mask", "Overlay"): (0, 0, 0, 0, 0, 0, 0),
    ("Mask", "Interlace"): (1, 0, 1, 1, 1, 0, 0),
    ("Gauge", "Visible"): (1, 1, 1, 1, 1, 1, 1),
    ("Gauge", "Vibrate"): (21, 32, 21, 42, 0, 0, 0),
    ("Gauge", "Flash"): (1, 1, 1, 1, 1, 0, 0),
    ("Gauge", "FlashColor"): (16744448, 200703, 255, 984063, 16772092, 13167871, 4239615),
    # Studio and Ember are drawn three times a gauge's size: scaled unfiltered, their thin
    # marks break apart.
    ("Gauge", "Smooth"): (0, 0, 0, 0, 0, 1, 1),
    ("Needle", "Visible"): (1, 1, 1, 1, 1, 1, 1),
    ("Needle", "Avg"): (0, 1, 0, 0, 0, 1, 1),
    ("Needle", "Width"): (137, 103, 137, 97, 97, 100, 100),
    ("Needle", "Height"): (120, 100, 120, 112, 100, 125, 140),
    ("Bars", "VisibleInside"): (1, 0, 1, 1, 1, 0, 0),
    ("Bars", "VisibleOutside"): (1, 0, 1, 1, 1, 0, 0),
    ("Bars", "VisiblePeakDrop"): (1, 1, 1, 1, 1, 1, 1),
    ("Bars", "ColorPeak"): (16758359, 198655, 255, 16758359, 16777215, 1976530, 7918335),
    ("Bars", "ColorPeakTop"): (255, 210431, 255, 852991, 16516607, 1646280, 1334015),
    ("Bars", "ColorPeakMiddle"): (33023, 227839, 33023, 16716547, 16744697, 3291196, 2662655),
    ("Bars", "ColorPeakBottom"): (65280, 244223, 65280, 0, 16715779, 1711134, 676000),
    ("Bars", "VisibleFill"): (1, 0, 0, 1, 1, 0, 0),
    ("Bars", "ColorCenterFill"): (16712583, 16579839, 255, 16712583, 255, 1975336, 6605055),
    ("Bars", "Width"): (29, 23, 29, 29, 29, 30, 30),
    ("Wave", "Visible"): (1, 1, 1, 1, 1, 0, 0),
    ("Wave", "Color"): (16101021, 10281983, 16762857, 16101021, 16768760, 1975336, 665690),
    ("Wave", "Width"): (20, 23, 22, 20, 19, 20, 20),
    ("Clock", "Visible"): (1, 0, 1, 1, 0, 0, 0),
    ("Clock", "Color"): (16774120, 16777215, 16774120, 16777215, 16766193, 1711134, 532550),
}

SKINS = (
    Skin("Brivex", "", FACE_SIZE_LARGE, (50, 500), _settings(_TABLE, 0),
         readout=(0.5, 0.9, 16774120)),
    Skin("Classic", "Classic", FACE_SIZE_SMALL, (100, 500), _settings(_TABLE, 1),
         readout=(0.5, 0.78, 1711134)),
    Skin("Red", "Red", FACE_SIZE_LARGE, (50, 500), _settings(_TABLE, 2),
         readout=(0.5, 0.9, 13160703)),
    Skin("Shades", "Shades", FACE_SIZE_LARGE, (50, 500), _settings(_TABLE, 3),
         readout=(0.5, 0.9, 16777215)),
    Skin("Spark", "Spark", FACE_SIZE_SMALL, (50, 500), _settings(_TABLE, 4),
         readout=(0.5, 0.83, 16766193)),
    # Drawn after real meters at the size a gauge reaches at double size on a 144 dpi
    # screen, so the page only ever scales them down; each is a top-level skin of its own.
    Skin("Studio", "", STUDIO_FACE_SIZE, (40, 600), _settings(_TABLE, 5), root="Studio",
         mask_size=STUDIO_FACE_SIZE, readout=(0.5, 0.2, 1711134)),
    Skin("Ember", "", EMBER_FACE_SIZE, (40, 522), _settings(_TABLE, 6), root="Ember",
         mask_size=EMBER_FACE_SIZE, readout=(0.5, 0.5, 532550)),
)
