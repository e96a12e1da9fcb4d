"""Where the page's renderer points the needle, in gauge-image pixels.

The renderer stretches the needle image to (image size x Needle Width/Height
percent), stands it with its bottom centre on the pivot (gauge width / 2,
stretched needle height) and turns it linearly in the level from -max to +max
radians, 0 pointing straight up.  A needle taller than its image swings
through a proportionally smaller angle.  Every scale mark is placed with the
same formulas so that the needle reads true on the face it belongs to.
"""
import math

# Full deflection is +3 on the VU scale, so 0 VU sits at 10^(-3/20) of it,
# which is where the needle of a real VU meter shows its reference level.
FULL_SCALE_DB = 3.0


class Geometry:
    def __init__(self, skin):
        self.face_w, self.face_h = skin.face_size
        needle_w, needle_h = skin.needle_size
        width_pct = skin.value("Needle", "Width")
        height_pct = skin.value("Needle", "Height")
        self.needle_w = needle_w * width_pct / 100.0
        self.needle_len = needle_h * height_pct / 100.0
        self.pivot = (self.face_w / 2.0, self.needle_len)
        self.max_angle = 100.0 / height_pct if height_pct > 100 else 1.0

    def angle_of_fraction(self, fraction):
        """Needle angle for a level that is this fraction of full deflection."""
        return (2.0 * fraction - 1.0) * self.max_angle

    def angle_of_db(self, db):
        return self.angle_of_fraction(10.0 ** ((db - FULL_SCALE_DB) / 20.0))

    def angle_of_percent(self, percent):
        """The percent scale of a VU meter: 100 % is the 0 VU reference."""
        return self.angle_of_fraction(10.0 ** (-FULL_SCALE_DB / 20.0) * percent / 100.0)

    def point(self, angle, radius):
        px, py = self.pivot
        return (px + radius * math.sin(angle), py - radius * math.cos(angle))
