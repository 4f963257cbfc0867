#!/usr/bin/env python3
"""Draws the stock sheet's images into Lattice.bundle/images, and the
screens' images into their folders' resources.

Run it from this folder after changing a drawing; the PNGs are committed.
Each image is a shape given as "inside(x, y)", painted by pngpaint.py.
"""
import sys
from pathlib import Path

sys.dont_write_bytecode = True
from pngpaint import disc, layered_png, near_segment, png, ring, rounded_frame, rounded_rect


def arrow(x, y):
    # An upward arrow: a triangular head over a shaft. The pull-to-refresh
    # header shows it turned by half a turn (pointing down, "Pull down")
    # and turns it back up when a release would refresh.
    head = 4 <= y <= 22 and abs(x - 11.5) <= (y - 4) * 0.6
    shaft = 8.5 <= x <= 14.5 and 22 <= y <= 56
    return shaft or head


def chevron(pointing_left):
    # Two strokes meeting at the point of a 16 x 32 image.
    def inside(x, y):
        u = 16 - x if pointing_left else x
        return near_segment(u, y, 4, 6, 12, 16, 1.8) or near_segment(u, y, 12, 16, 4, 26, 1.8)
    return inside


def broken_picture(x, y):
    # A picture frame split by a jagged crack: what an image that failed to
    # load shows in a post.
    frame = (3 <= x <= 29 and 5 <= y <= 27) and not (5 <= x <= 27 and 7 <= y <= 25)
    hill = 8 <= x <= 24 and 14 + abs(x - 14) * 0.8 <= y <= 23
    crack = (near_segment(x, y, 18, 3, 14, 12, 1.6) or near_segment(x, y, 14, 12, 19, 19, 1.6) or
             near_segment(x, y, 19, 19, 15, 29, 1.6))
    return (frame or hill) and not crack


def browser_arrow(pointing_left):
    # Back and forward in the browser and the photo viewer: a solid triangle.
    def inside(x, y):
        u = 20 - x if pointing_left else x
        return 5 <= u <= 16 and abs(y - 10) <= (16 - u) * 0.75
    return inside


# --- The forum lists' row images: status icons of the thread rows and the
# forum row icons. They are written to screens/forum/resources and
# installed at the top of the application's bundle ("bundle://unread.png").

def replied_arrow(x, y):
    # A hooked arrow pointing back to the left.
    head = 1 <= x <= 6 and abs(y - 5) <= (x - 1) * 0.9
    shaft = 5 <= x <= 9 and 3.8 <= y <= 6.2
    bend = ring(8, 8, 3.3, 1.7)(x, y) and x >= 8 and y >= 5
    return head or shaft or bend


def exclamation(x, y):
    return (5 <= x <= 7 and 1 <= y <= 7.5) or disc(6, 10, 1.3)(x, y)


def paperclip(x, y):
    # A wire bent into two nested loops, laid at a slant as a clip lies on
    # paper: upright and this small it would read as a "0".
    import math
    turn = math.radians(40)
    u = (x - 6) * math.cos(turn) + (y - 6) * math.sin(turn)
    v = (y - 6) * math.cos(turn) - (x - 6) * math.sin(turn)

    def bend(cx, cy, radius, below):
        return (v >= cy if below else v <= cy) and abs(math.hypot(u - cx, v - cy) - radius) <= 0.5

    return (near_segment(u, v, -2.7, -3.8, -2.7, 4.0, 0.5) or bend(0, 4.0, 2.7, True) or
            near_segment(u, v, 2.7, 4.0, 2.7, -4.6, 0.5) or bend(1.35, -4.6, 1.35, False) or
            near_segment(u, v, 0, -4.6, 0, 2.2, 0.5))


def poll_bars(x, y):
    return (1 <= x <= 3 and 6 <= y <= 11) or (5 <= x <= 7 and 2 <= y <= 11) or (9 <= x <= 11 and 4 <= y <= 11)


def bubble(filled):
    def inside(x, y):
        body = (x - 12) ** 2 / 100 + (y - 10) ** 2 / 56 <= 1
        tail = 5 <= x <= 10 and 15 <= y <= 22 and x - 5 <= (22 - y) * 0.8
        if filled:
            return body or tail
        hollow = (x - 12) ** 2 / 64 + (y - 10) ** 2 / 40 <= 1
        return (body and not hollow) or (tail and not hollow)
    return inside


def globe(x, y):
    edge = ring(12, 12, 10, 8.3)(x, y)
    meridian = (x - 12) ** 2 / 16 + (y - 12) ** 2 / 100 <= 1 and (x - 12) ** 2 / 7 + (y - 12) ** 2 / 92 >= 1
    equator = abs(y - 12) <= 0.9 and abs(x - 12) <= 9
    return edge or meridian or equator


def close_cross(x, y):
    # The launcher's delete mark: a white cross for the round black button.
    return near_segment(x, y, 2.5, 2.5, 7.5, 7.5, 1.1) or near_segment(x, y, 7.5, 2.5, 2.5, 7.5, 1.1)


def magnifier(x, y):
    # The search bar's icon: a ring with a handle to the lower right.
    ring = 3.2 <= ((x - 6.5) ** 2 + (y - 6.5) ** 2) ** 0.5 <= 5.0
    return ring or near_segment(x, y, 10.2, 10.2, 13.5, 13.5, 1.3)


# The text-input alert's pieces: a dark panel, its buttons and the inner
# frame over a scrolling message. Each is small and stretched about its
# caps, so the alert's default 284 x 358 holds.
def alert_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "TextAlertViewBackground.png", 31, 61, rounded_rect(31, 61, 10, 1), (24, 40, 82))
    png(folder / "TextAlertViewButtonBackground.png", 29, 40, rounded_rect(29, 40, 7, 1), (92, 116, 170))
    png(folder / "TextAlertViewButtonBackground_Highlighted.png", 29, 40, rounded_rect(29, 40, 7, 1), (40, 70, 150))
    png(folder / "TextAlertViewCancelButtonBackground.png", 29, 40, rounded_rect(29, 40, 7, 1), (62, 72, 100))
    png(folder / "TextAlertViewMessageListViewShadow.png", 13, 15, rounded_frame(13, 15, 6, 1.5), (60, 60, 60))


# The thread vote badge: a rounded amber tile, under
# the count and "Votes" the badge writes on it.
def digg_badge(side):
    outer = rounded_rect(side, side, side * 0.18, 0.5)
    return lambda x, y: outer(x, y)


def digg_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "digg.png", 52, 52, digg_badge(52), (250, 208, 112))
    png(folder / "digg@2x.png", 104, 104, digg_badge(104), (250, 208, 112))


# The post cell's marks: the stand-in avatar, the menu arrow, the tick
# boxes, the presence dots and the bar's button.
def silhouette(x, y):
    head = disc(27.5, 20, 10)(x, y)
    shoulders = y >= 36 and (x - 27.5) ** 2 / 20 ** 2 + (y - 54) ** 2 / 16 ** 2 <= 1
    return head or shoulders


def tick_box(ticked):
    frame = rounded_frame(30, 30, 5, 2.5)
    def inside(x, y):
        mark = near_segment(x, y, 8, 15, 13, 21, 2.2) or near_segment(x, y, 13, 21, 23, 9, 2.2)
        return frame(x, y) or (ticked and mark)
    return inside


def post_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "downmenu.png", 16, 16, lambda x, y: 3 <= y <= 12 and abs(x - 8) <= (12 - y) * 0.6, (70, 70, 70))
    png(folder / "checkempty.png", 30, 30, tick_box(False), (255, 255, 255))
    png(folder / "checkfull.png", 30, 30, tick_box(True), (255, 255, 255))
    png(folder / "online_on.png", 20, 20, disc(10, 10, 6), (60, 180, 75))
    png(folder / "online_off.png", 20, 20, disc(10, 10, 6), (160, 160, 160))
    png(folder / "online_hidden.png", 20, 20, disc(10, 10, 6), (230, 160, 40))
    png(folder / "blueButton.png", 21, 30, rounded_rect(21, 30, 6), (52, 100, 190))


# The account screens' tab icons, 30 x 30 masks as tab bars draw them: a
# key (login), a question mark (help) and a bell (push).
def key_icon(x, y):
    bow = (x - 9) ** 2 + (y - 15) ** 2 <= 49 and (x - 9) ** 2 + (y - 15) ** 2 >= 9
    shaft = 14 <= x <= 27 and 13.5 <= y <= 16.5
    teeth = (21 <= x <= 23 or 25 <= x <= 27) and 16.5 <= y <= 21
    return bow or shaft or teeth


def question_icon(x, y):
    ring = 16 <= (x - 15) ** 2 + (y - 10) ** 2 <= 49 and not (y > 10 and x < 15)
    stem = near_segment(x, y, 15, 17, 15, 21, 1.7)
    dot = (x - 15) ** 2 + (y - 26) ** 2 <= 4.5
    return ring or stem or dot


def bell_icon(x, y):
    dome = (x - 15) ** 2 + (y - 13) ** 2 <= 64 and y <= 13
    body = 7 <= y <= 22 and abs(x - 15) <= 8 + (y - 13) * 0.35 and y >= 13
    rim = 21 <= y <= 23 and 4 <= x <= 26
    clapper = (x - 15) ** 2 + (y - 26) ** 2 <= 6.25
    top = (x - 15) ** 2 + (y - 4) ** 2 <= 2.5
    return dome or body or rim or clapper or top


def account_tab_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "tabLogin.png", 30, 30, key_icon, (0, 0, 0))
    png(folder / "tabHelp.png", 30, 30, question_icon, (0, 0, 0))
    png(folder / "tabPush.png", 30, 30, bell_icon, (0, 0, 0))


# The search form's tab icon: a magnifying glass, its handle to the lower right.
def magnifier_icon(x, y):
    lens = 30 <= (x - 12) ** 2 + (y - 12) ** 2 <= 64
    handle = near_segment(x, y, 18, 18, 26, 26, 2.2)
    return lens or handle


def search_tab_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "tabSearch.png", 30, 30, magnifier_icon, (0, 0, 0))
def envelope_icon(x, y):
    # A closed envelope: its outline and the flap's two strokes meeting in the middle.
    outline = (3 <= x <= 27 and 7 <= y <= 24) and not (5 <= x <= 25 and 9 <= y <= 22)
    flap = near_segment(x, y, 4, 8, 15, 17, 1.1) or near_segment(x, y, 26, 8, 15, 17, 1.1)
    return outline or flap
def bookmark_icon(x, y):
    # A ribbon with a notch cut into its foot.
    body = 8 <= x <= 22 and 3 <= y <= 27
    notch = y > 19 and abs(x - 15) < (y - 19) * 0.9
    return body and not notch


def newspaper_icon(x, y):
    sheet = 4 <= x <= 26 and 5 <= y <= 25
    inside = 6 <= x <= 24 and 7 <= y <= 23
    headline = 7.5 <= x <= 22.5 and 8.5 <= y <= 12
    lines = 7.5 <= x <= 22.5 and any(abs(y - row) <= 0.8 for row in (15, 18, 21))
    return (sheet and not inside) or headline or lines


def news_tab_images(subscriptions, news):
    subscriptions.mkdir(parents=True, exist_ok=True)
    news.mkdir(parents=True, exist_ok=True)
    png(subscriptions / "tabBookmark.png", 30, 30, bookmark_icon, (0, 0, 0))
    png(news / "tabNews.png", 30, 30, newspaper_icon, (0, 0, 0))


def photo_placeholder(x, y):
    # A framed landscape, a sun over two hills: what a photo page shows
    # until its picture arrives.
    frame = (2 <= x <= 62 and 6 <= y <= 50) and not (6 <= x <= 58 and 10 <= y <= 46)
    sun = (x - 46) ** 2 + (y - 20) ** 2 <= 25
    hills = 10 <= y <= 44 and 8 <= x <= 56 and (y >= 44 - 18 * max(0.0, 1 - abs(x - 22) / 16) or
                                               y >= 44 - 12 * max(0.0, 1 - abs(x - 42) / 14))
    return frame or sun or hills


# --- The home screen's launcher icons: a white sign on a rounded tile, 57
# points square like every launcher icon. They are written to
# screens/home/resources and installed at the top of the application's
# bundle ("bundle://cabinet.png"); "support.png" is also the support
# forum's stored icon.

def icon_tile(x, y):
    radius, left, top, right, bottom = 10, 1, 1, 56, 56
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x <= right and top <= y <= bottom and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def cabinet(x, y):
    # Three drawers, each with a handle cut out of it.
    for top in (12, 24, 36):
        if 16 <= x <= 41 and top <= y <= top + 10:
            return not (24 <= x <= 33 and top + 3 <= y <= top + 5.5)
    return False


def gear(x, y):
    import math
    dx, dy = x - 28.5, y - 28.5
    distance = math.hypot(dx, dy)
    tooth = (math.cos(8 * math.atan2(dy, dx)) > 0.3) and distance <= 20
    return (distance <= 15.5 or tooth) and distance >= 7


def life_ring(x, y):
    import math
    dx, dy = x - 28.5, y - 28.5
    distance = math.hypot(dx, dy)
    band = abs(abs(dx) - abs(dy)) <= 5
    return 10 <= distance <= 20 and not band


def life_ring_bands(x, y):
    import math
    dx, dy = x - 28.5, y - 28.5
    distance = math.hypot(dx, dy)
    return 10 <= distance <= 20 and abs(abs(dx) - abs(dy)) <= 5


def speech_bubble(x, y):
    body = ((x - 28.5) / 19) ** 2 + ((y - 26) / 14) ** 2 <= 1
    hollow = ((x - 28.5) / 15.5) ** 2 + ((y - 26) / 10.5) ** 2 <= 1
    tail = 17 <= y <= 46 and 16 <= x <= 26 and x - 16 >= (y - 38) * 1.2 and y >= 38 - (26 - x) * 0.2
    return (body and not hollow) or (tail and not hollow)


# The composer's advanced page rows, 29 x 29: a camera, a film strip, a
# globe for links, a map pin and a bin.
def camera(x, y):
    body = rounded_rect(25, 17, 3)(x - 2, y - 8)
    bump = 9 <= x <= 16 and 5 <= y <= 9
    lens = ring(14.5, 16.5, 5.5, 3.2)(x, y)
    return (body or bump) and not lens or disc(14.5, 16.5, 2)(x, y)


def film_strip(x, y):
    strip = 6 <= x <= 23 and 2 <= y <= 27
    holes = (7.5 <= x <= 9.5 or 19.5 <= x <= 21.5) and (y % 4) < 2
    frames = 11 <= x <= 18 and 4 <= y <= 25 and (y - 4) % 7 > 5
    return strip and not holes and not frames


def map_pin(x, y):
    head = disc(14.5, 10.5, 7.5)(x, y) and not disc(14.5, 10.5, 3)(x, y)
    point = 12 <= y <= 27 and abs(x - 14.5) <= (27 - y) * 0.45
    return head or (point and not disc(14.5, 10.5, 3)(x, y))


def bin_can(x, y):
    lid = 5 <= x <= 24 and 5 <= y <= 7.5
    handle = 11 <= x <= 18 and 2.5 <= y <= 5
    can = 7 <= x <= 22 and 9 <= y <= 27 and not ((x - 7) % 5 > 3 and 12 <= y <= 24)
    return lid or handle or can


def compose_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "Camera.png", 29, 29, camera, (80, 80, 80))
    png(folder / "FilmRoll.png", 29, 29, film_strip, (80, 80, 80))
    png(folder / "Network.png", 29, 29, lambda x, y: globe(x - 2.5, y - 2.5), (46, 110, 214))
    png(folder / "Map.png", 29, 29, map_pin, (200, 60, 50))
    png(folder / "Delete.png", 29, 29, bin_can, (190, 40, 40))
def small_gear(x, y):
    # The settings tab's gear: eight teeth round a ring, 30 x 30.
    import math
    dx, dy = x - 15, y - 15
    distance = math.hypot(dx, dy)
    tooth = (math.cos(8 * math.atan2(dy, dx)) > 0.3) and distance <= 13
    return (distance <= 10 or tooth) and distance >= 4.5


folder = Path("Lattice.bundle/images")
folder.mkdir(parents=True, exist_ok=True)
png(folder / "blueArrow.png", 23, 60, arrow, (63, 112, 196))
png(folder / "whiteArrow.png", 23, 60, arrow, (255, 255, 255))
png(folder / "overflowLeft.png", 16, 32, chevron(True), (90, 90, 90))
png(folder / "overflowRight.png", 16, 32, chevron(False), (90, 90, 90))
png(folder / "brokenImage.png", 32, 32, broken_picture, (128, 128, 128))
png(folder / "backIcon.png", 20, 20, browser_arrow(True), (255, 255, 255))
png(folder / "forwardIcon.png", 20, 20, browser_arrow(False), (255, 255, 255))
png(folder / "closeButton.png", 10, 10, close_cross, (255, 255, 255))
png(folder / "searchIcon.png", 15, 15, magnifier, (120, 120, 120))
png(folder / "photoDefault.png", 64, 56, photo_placeholder, (160, 160, 160))
png(folder / "previousIcon.png", 20, 20, browser_arrow(True), (255, 255, 255))
png(folder / "nextIcon.png", 20, 20, browser_arrow(False), (255, 255, 255))

alert_images(Path("../../views/resources"))
digg_images(Path("../../../screens/common/resources"))
post_images(Path("../../../screens/thread/resources"))
# The stand-in avatar of the post cells and the thread rows.
png(Path("../../../screens/common/resources/noavatar.png"), 55, 55, silhouette, (150, 150, 150))

rows = Path("../../../screens/forum/resources")
rows.mkdir(parents=True, exist_ok=True)
png(rows / "unread.png", 12, 12, disc(6, 6, 4.5), (46, 110, 214))
png(rows / "replied.png", 12, 12, replied_arrow, (52, 150, 72))
png(rows / "exclamation.png", 12, 12, exclamation, (222, 120, 20))
png(rows / "paperclip.png", 12, 12, paperclip, (110, 110, 110))
png(rows / "poll.png", 12, 12, poll_bars, (46, 110, 214))
png(rows / "forum-icon.png", 24, 24, bubble(True), (46, 110, 214))
png(rows / "forum-icon-no.png", 24, 24, bubble(False), (140, 140, 140))
png(rows / "link.png", 24, 24, globe, (46, 110, 214))


# The forum screen's tab icons, 30 x 30 masks as tab bars draw them: two
# speech bubbles, one behind the other (the forum's boards), and a clock
# (current threads).
def bubbles_icon(x, y):
    def balloon(cx, cy, rx, ry, tail_x, tail_dir):
        body = (x - cx) ** 2 / rx ** 2 + (y - cy) ** 2 / ry ** 2 <= 1
        # The tail: a small wedge under the balloon, leaning outwards.
        t = y - (cy + ry * 0.55)
        tail = 0 <= t <= 6 and abs(x - (tail_x + tail_dir * t * 0.7)) <= 3 * (1 - t / 6)
        return body or tail

    front = balloon(17.5, 17, 10.5, 7.5, 22, 1)
    # The front balloon's outline band keeps the two apart where they overlap.
    front_edge = (x - 17.5) ** 2 / 12 ** 2 + (y - 17) ** 2 / 9 ** 2 <= 1
    back = balloon(11, 10, 9, 6.5, 7, -1) and not front_edge
    return front or back


def clock_icon(x, y):
    import math
    distance = math.hypot(x - 15, y - 15)
    rim = 10 <= distance <= 13
    hour = near_segment(x, y, 15, 15, 15, 8, 1.4)
    minute = near_segment(x, y, 15, 15, 21, 18, 1.2)
    hub = distance <= 1.8
    ticks = any(near_segment(x, y, 15 + 8.3 * math.cos(a), 15 + 8.3 * math.sin(a),
                             15 + 9.6 * math.cos(a), 15 + 9.6 * math.sin(a), 0.8)
                for a in (0, math.pi / 2, math.pi, 3 * math.pi / 2))
    return rim or hour or minute or hub or ticks


png(rows / "tabForums.png", 30, 30, bubbles_icon, (0, 0, 0))
png(rows / "tabCurrent.png", 30, 30, clock_icon, (0, 0, 0))


# The forum directory's tab icons: a five-pointed star (new arrivals) and a
# flame (popular forums).
def star_icon(x, y):
    import math
    # Inside when the point is on the inner side of both edges of the
    # star's arm its angle falls in.
    dx, dy = x - 15, y - 15.8
    r = math.hypot(dx, dy)
    if r == 0:
        return True
    outer, inner = 13.5, 5.6
    angle = (math.atan2(dx, -dy) + 2 * math.pi) % (2 * math.pi / 5)
    half = math.pi / 5
    # The arm's edge runs from its tip (angle 0, outer) to the notch (half, inner).
    tip = (0.0, outer)
    notch = (inner * math.sin(half), inner * math.cos(half))
    folded = abs(angle - half) if angle > half else half - angle
    px, py = r * math.sin(half - folded), r * math.cos(half - folded)
    ex, ey = notch[0] - tip[0], notch[1] - tip[1]
    return (px - tip[0]) * ey - (py - tip[1]) * ex >= 0


def flame_icon(x, y):
    def tongue(cx, foot, radius, tip, lean):
        # A round foot rising to a pointed tip that leans to one side.
        if (x - cx) ** 2 + (y - foot) ** 2 <= radius ** 2:
            return True
        if not tip <= y <= foot:
            return False
        t = (foot - y) / (foot - tip)
        return abs(x - (cx + lean * t * t)) <= radius * (1 - t) ** 0.7
    body = tongue(15, 19.5, 8, 2.5, 3) or tongue(9, 18, 3.5, 7, -2.5)
    return body and not tongue(15.5, 22, 3.5, 13, -1.5)


# A category's icon when the directory gives it none: a folder, its back
# with the tab behind a lighter front.
def folder_back(x, y):
    tab = rounded_rect(20, 12, 3)(x - 10, y - 14)
    return tab or rounded_rect(44, 32, 3)(x - 10, y - 19)


def folder_front(x, y):
    return rounded_rect(44, 26, 3)(x - 10, y - 25)


directory = Path("../../../screens/directory/resources")
directory.mkdir(parents=True, exist_ok=True)
png(directory / "tabStar.png", 30, 30, star_icon, (0, 0, 0))
png(directory / "tabPopular.png", 30, 30, flame_icon, (0, 0, 0))
layered_png(directory / "folder.png", 64, 64, [(folder_back, (206, 150, 48)), (folder_front, (240, 192, 92))])

account_tab_images(Path("../../../screens/account/resources"))
search_tab_images(Path("../../../screens/search/resources"))
messages = Path("../../../screens/messages/resources")
messages.mkdir(parents=True, exist_ok=True)
png(messages / "tabEnvelope.png", 30, 30, envelope_icon, (0, 0, 0))
news_tab_images(Path("../../../screens/subscriptions/resources"), Path("../../../screens/news/resources"))
home = Path("../../../screens/home/resources")
home.mkdir(parents=True, exist_ok=True)
layered_png(home / "cabinet.png", 57, 57, [(icon_tile, (138, 98, 62)), (cabinet, (255, 255, 255))])
layered_png(home / "settings.png", 57, 57, [(icon_tile, (96, 104, 116)), (gear, (255, 255, 255))])
layered_png(home / "support.png", 57, 57,
            [(icon_tile, (46, 110, 214)), (life_ring, (255, 255, 255)), (life_ring_bands, (222, 70, 60))])
layered_png(home / "no-icon.png", 57, 57, [(icon_tile, (70, 70, 70)), (speech_bubble, (200, 200, 200))])


# The profile screens: the Profile tab's bust and the Online tab's eye (30 x
# 30 masks as tab bars draw them), and the stand-in cover of an album
# without one (a small stack of framed pictures).
def bust(x, y):
    head = (x - 15) ** 2 + (y - 10) ** 2 <= 30
    shoulders = y >= 18 and (x - 15) ** 2 / 11 ** 2 + (y - 29) ** 2 / 10 ** 2 <= 1
    return head or shoulders


def eye(x, y):
    outline = (x - 15) ** 2 / 13 ** 2 + (y - 15) ** 2 / 7.5 ** 2 <= 1
    white = (x - 15) ** 2 / 11 ** 2 + (y - 15) ** 2 / 5.5 ** 2 <= 1
    pupil = (x - 15) ** 2 + (y - 15) ** 2 <= 16
    return (outline and not white) or pupil


def album_stack(x, y):
    back = 12 <= x <= 44 and 6 <= y <= 34 and not (14 <= x <= 42 and 8 <= y <= 32)
    front = 6 <= x <= 38 and 14 <= y <= 44
    hole = 9 <= x <= 35 and 17 <= y <= 41
    hill = hole and y >= 41 - 14 * max(0.0, 1 - abs(x - 18) / 10)
    sun = (x - 29) ** 2 + (y - 23) ** 2 <= 9
    return back or (front and not hole) or hill or sun


profile = Path("../../../screens/profile/resources")
profile.mkdir(parents=True, exist_ok=True)
png(profile / "tabProfile.png", 30, 30, bust, (0, 0, 0))
png(profile / "tabEye.png", 30, 30, eye, (0, 0, 0))
png(profile / "no-album-cover.png", 50, 50, album_stack, (150, 150, 150))
compose_images(Path("../../../screens/compose/resources"))
settings = Path("../../../screens/settings/resources")
settings.mkdir(parents=True, exist_ok=True)
png(settings / "tabSettings.png", 30, 30, small_gear, (0, 0, 0))
