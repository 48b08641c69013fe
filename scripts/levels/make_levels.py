#!/usr/bin/env python3
"""Writes the level templates Level11-Level30 and the breakable props they need.

    python3 scripts/levels/make_levels.py [--check]

Each level (levels11_30.py) is a short list of what stands where; this script adds what every
level carries (ground, curb, play field, start zone and guard, edge walls, the level's
components) and places the breakables on the pushes the player bot makes: from where the car
stands it aims at the nearest zombie still standing and drives 30 cm past it (stopping a car's
length inside the field), and the next push starts where that one ended. A prop placed `behind`
a zombie stands on the line of the push that takes it. The script prints each level's pushes
and what they break and hit, and refuses a level whose breakable is not on its last push or
whose earlier pushes come near a house or a breakable (the round that breaks anything ends the
level). --check compares the files with what it would write instead of writing them.
"""
import contextlib
import io
import json
import math
import sys
from pathlib import Path

TEMPLATES = Path(__file__).resolve().parents[2] / "assets" / "templates"
OVERSHOOT = 30  # cm the bot drives past the zombie it aims at

# ---------------------------------------------------------------- the breakable props

WOOD = {"texture": {"pattern": "wood", "seed": 11, "size": 128, "colors": [[0.55, 0.38, 0.2], [0.42, 0.28, 0.14]]}}
ROOF = {"color": [0.32, 0.22, 0.14]}
BOARD = {"color": [0.93, 0.86, 0.62]}
SHED_WOOD = [[0.6, 0.42, 0.24], [0.45, 0.3, 0.16]]  # the wood of Shed.json


def breakable(name, chunks, solid, trigger, score, mass, extra_parts=()):
    """A prop to break: the intact look and body, a trigger 2 past it, and the chunks as its
    broken version, each chunk held by the ones it shares a face with; only chunks on the floor
    hold it to the ground."""
    parts = [{"shape": "box", "size": s, "position": p, **({} if m is WOOD else {"material": m})}
             for _, p, s, m in chunks] + list(extra_parts)
    return {
        "name": name,
        "components": [
            {"type": "MeshRenderer", "mesh": {"parts": parts}, "material": WOOD},
            {"type": "BoxCollider", "size": solid, "center": [0, solid[1] / 2, 0]},
            {"type": "BoxCollider", "isTrigger": True, "size": trigger, "center": [0, trigger[1] / 2, 0]},
            {"type": "StartFracture"},
            {"type": "InteractionType", "interactionType": "Destroy", "score": score},
        ],
        "children": [{
            "name": name + "Broken", "tag": "ConnectedCluster", "active": False,
            "components": [{"type": "Connectivity", "mass": mass, "linkStrength": 90, "anchorStrength": 150}],
            "children": [{"name": n, "position": p, "tag": "Obstacle",
                          "components": [{"type": "BoxCollider", "size": s},
                                         {"type": "MeshRenderer", "mesh": {"shape": "box", "size": s}, "material": m}]}
                         for n, p, s, m in chunks],
        }],
    }


# A lookout on one post: rammed at the post, it has nothing left on the ground.
WATCHTOWER = breakable("Watchtower", [
    ("Post", [0, 6, 0], [4, 12, 4], WOOD),
    ("Deck", [0, 12.75, 0], [14, 1.5, 14], WOOD),
    ("Cabin", [0, 16.5, 0], [8, 6, 8], WOOD),
    ("Roof", [0, 20.25, 0], [11, 1.5, 11], ROOF),
], solid=[14, 21, 14], trigger=[18, 23, 18], score=15, mass=6)

# A board on two posts 30 apart, high enough for the car to pass under; it does not hang on one
# post, so ramming either brings it down.
BILLBOARD = breakable("Billboard", [
    ("PostLeft", [-15, 7, 0], [3, 14, 3], WOOD),
    ("PostRight", [15, 7, 0], [3, 14, 3], WOOD),
    ("BoardLeft", [-9, 19, 0], [18, 10, 1.5], BOARD),
    ("BoardRight", [9, 19, 0], [18, 10, 1.5], BOARD),
], solid=[36, 24, 3], trigger=[40, 26, 7], score=20, mass=5,
    extra_parts=[{"shape": "box", "size": [30, 4, 0.3], "position": [0, 19, -0.9], "material": {"color": [0.8, 0.15, 0.1]}}])

BILLBOARD_POST = 15  # a post's distance from the board's middle

BARN_WOOD = [[0.62, 0.17, 0.12], [0.5, 0.13, 0.1]]
CRACKS = {"color": [0.16, 0.1, 0.07]}


def barn():
    """The shed made sturdy and painted red: the first push leaves it standing with cracked walls,
    the second breaks it, and its weak hold on the ground goes whichever side that push comes from."""
    text = (TEMPLATES / "Shed.json").read_text().replace(json.dumps(SHED_WOOD), json.dumps(BARN_WOOD))
    shed = json.loads(text)
    if text.count(json.dumps(BARN_WOOD)) < 2:
        raise SystemExit("Shed.json no longer has the wood the barn repaints")
    components = [c for c in shed["components"] if c["type"] != "StartFracture"]
    components.insert(-1, {"type": "SturdyFracture", "hitsToBreak": 2, "damagedLook": "BarnCracks"})
    for c in components:
        if c["type"] == "InteractionType":
            c["score"] = 20
    broken = shed["children"][0]
    broken["name"] = "BarnBroken"
    cracks = [{"shape": "box", "size": [0.4, 9, 0.3], "position": [x, 5, -7.2], "rotation": {"euler": [0, 0, tilt]}}
              for x, tilt in ((-5, 25), (5.5, -30))]
    cracks += [{"shape": "box", "size": [0.3, 8, 0.4], "position": [side * 8.2, 6, 2], "rotation": {"euler": [tilt, 0, 0]}}
               for side, tilt in ((-1, 35), (1, -25))]
    return {
        "name": "Barn",
        "components": components,
        "children": [
            broken,
            {"name": "BarnCracks", "active": False,
             "components": [{"type": "MeshRenderer", "mesh": {"parts": cracks}, "material": CRACKS}]},
        ],
    }

# ---------------------------------------------------------------- geometry


def yaw_turn(yaw, x, z):
    """Where a turn of `yaw` degrees about up takes the local point (x, z)."""
    a = math.radians(yaw)
    return (x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a))


def unit(dx, dz):
    n = math.hypot(dx, dz)
    return (dx / n, dz / n)


# Trigger footprints (x, z) of what a push line must not pass by chance: a touched cluster
# counts at the round's end, and a house or a prop broken on an early push ends the level there.
CLUSTERS = {"House": (28, 24), "Watchtower": (18, 18), "Billboard": (40, 7), "Shed": (19, 17), "Barn": (19, 17)}
# And what costs stars: fences, barriers.
OBSTACLES = {"Fence": (24, 4), "Barrier": (4, 24), "ExplosiveBarrel": (8, 8), "Scarecrow": (14, 5)}
# Loose walls are bodies: one that stirs inside a cluster's trigger breaks it.
LOOSE = {"Wall": (20, 2)}
CAR_REACH = 3  # half the car's width, and a little
ZOMBIE_FOOTPRINT = (6, 6)  # what of a zombie's trigger the car surely meets
FIELD_MARGIN = 8  # the bot stops a push this far inside the field
MAX_PUSHES = 8  # the bot gives a level up after these
# A zombie the car hits is thrown ahead of it, and the car's nose and last steps go past the end
# of its drive: a cluster is kept this far from a push's line and this far past its end.
THROWN_REACH = 8
PAST_THE_END = 14


def passes(a, b, prop, footprint, reach=CAR_REACH, past=0):
    """Whether the car, driven from a to b (and `past` on), comes within `reach` of the footprint
    of prop (template, x, z, yaw)."""
    _, x, z, yaw = prop
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    if past:
        b = (b[0] + past * (b[0] - a[0]) / length, b[1] + past * (b[1] - a[1]) / length)
    hx, hz = footprint[0] / 2 + reach, footprint[1] / 2 + reach
    steps = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1])))
    for i in range(steps + 1):
        px, pz = a[0] + (b[0] - a[0]) * i / steps - x, a[1] + (b[1] - a[1]) * i / steps - z
        lx, lz = yaw_turn(-yaw, px, pz)
        if abs(lx) < hx and abs(lz) < hz:
            return True
    return False


# ---------------------------------------------------------------- a level


def reach_in_field(here, d, length, width):
    """How far the bot lets the car drive from `here` along d: it stops a car's length inside the field."""
    reach = math.inf
    for at, along, half in ((here[0], d[0], length / 2 - FIELD_MARGIN), (here[1], d[1], width / 2 - FIELD_MARGIN)):
        if abs(along) > 1e-6:
            reach = min(reach, max(0.0, ((half if along > 0 else -half) - at) / along))
    return reach


def pushes(name, start, zombies, length, width):
    """The bot's pushes at the zombies: (from, to, direction, index of the zombie aimed at). It
    aims at the nearest zombie still standing and drives 30 cm past it, stopping inside the field;
    every zombie the car passes falls."""
    standing, here, lines = set(range(len(zombies))), start, []
    while standing:
        k = min(standing, key=lambda i: math.hypot(zombies[i][1] - here[0], zombies[i][2] - here[1]))
        x, z = zombies[k][1], zombies[k][2]
        d = unit(x - here[0], z - here[1])
        drive = min(math.hypot(x - here[0], z - here[1]) + OVERSHOOT, reach_in_field(here, d, length, width))
        end = (here[0] + drive * d[0], here[1] + drive * d[1])
        fallen = {i for i in standing
                  if passes(here, end, (None, zombies[i][1], zombies[i][2], 0), ZOMBIE_FOOTPRINT)}
        if k not in fallen:
            raise SystemExit(f"{name}: the car cannot reach zombie {k + 1} inside the field")
        standing -= fallen
        lines.append((here, end, d, k))
        here = end
        if len(lines) > MAX_PUSHES:
            raise SystemExit(f"{name}: more than {MAX_PUSHES} pushes")
    return lines


def level(number, field, tries, ground, zombies, props, behind=(), boards=(), scenery=(), behind_zombies=()):
    """field (length, width); ground (pattern, seed, two colours, curb colour); zombies:
    (template, x, z, yaw, path or None); props and scenery: (template, x, z, yaw); behind:
    (template, zombie index, cm behind it, yaw relative to the push), on the line of the push that
    hits that zombie; boards: (zombie index, zombie index), a billboard with a post on each of
    those zombies' pushes; behind_zombies: (template, zombie index, cm behind it), a zombie of the
    same group that the push at the first one runs over too. A breakable goes on the last push
    (a billboard on the last two): an earlier push that breaks anything ends the level there."""
    length, width = field
    name = f"Level{number:02d}"
    start = (-length / 2 + 14, 0.0)

    lines = pushes(name, start, zombies, length, width)
    line_of = {k: i for i, (_, _, _, k) in enumerate(lines)}
    zombies = list(zombies)
    for template, k, distance in behind_zombies:
        _, _, d, _ = lines[line_of[k]]
        zx, zz = zombies[k][1], zombies[k][2]
        heading = math.degrees(math.atan2(d[0], d[1]))
        zombies.append((template, round(zx + distance * d[0], 1), round(zz + distance * d[1], 1), round(heading + 180), None))
    if pushes(name, start, zombies, length, width) != lines:
        raise SystemExit(f"{name}: a zombie behind another changes the pushes")

    placed, posts = list(props), []
    for template, k, distance, turn in behind:
        _, _, d, _ = lines[line_of[k]]
        zx, zz = zombies[k][1], zombies[k][2]
        heading = math.degrees(math.atan2(d[0], d[1]))
        spot = (round(zx + distance * d[0], 1), round(zz + distance * d[1], 1))
        placed.append((template, *spot, round(heading + turn, 1)))
        if template in CLUSTERS:
            posts.append((line_of[k], spot))
    for k, j in boards:
        # One post 16 behind zombie k, the other on the next push's line, a board's length from it.
        if line_of[j] != line_of[k] + 1:
            raise SystemExit(f"{name}: the billboard's zombies {k + 1} and {j + 1} are not taken one after the other")
        _, _, d, _ = lines[line_of[k]]
        a = (zombies[k][1] + 16 * d[0], zombies[k][2] + 16 * d[1])
        (sx, sz), (ex, ez), dj, _ = lines[line_of[j]]
        # Points s + t·dj at 2·post from a: |s - a + t·dj|² = (2·post)².
        fx, fz = sx - a[0], sz - a[1]
        b_ = fx * dj[0] + fz * dj[1]
        disc = b_ * b_ - (fx * fx + fz * fz - (2 * BILLBOARD_POST) ** 2)
        span = math.hypot(ex - sx, ez - sz)
        ts = [t for t in (-b_ + math.sqrt(disc), -b_ - math.sqrt(disc)) if 8 <= t <= span - 4] if disc >= 0 else []
        if not ts:
            raise SystemExit(f"{name}: no billboard post fits the push at zombie {j + 1}")
        t = max(ts)
        b = (sx + t * dj[0], sz + t * dj[1])
        yaw = -math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))  # local +X from post a to post b
        placed.append(("Billboard", round((a[0] + b[0]) / 2, 1), round((a[1] + b[1]) / 2, 1), round(yaw, 1)))
        posts += [(line_of[k], a), (line_of[j], b)]

    last = len(lines) - 1
    if not posts or any(i < last - 1 or (i == last - 1 and len(posts) < 2) for i, _ in posts):
        order = ", ".join(str(k + 1) for _, _, _, k in lines)
        raise SystemExit(f"{name}: the breakable must stand on the last push (a billboard on the last two); "
                         f"the bot takes the zombies in the order {order}")
    for i, (px, pz) in posts:
        if not passes(lines[i][0], lines[i][1], (None, px, pz, 0), (4, 4)):
            raise SystemExit(f"{name}: push {i + 1} stops short of the post at ({px:.0f}, {pz:.0f})")

    for wall in (p for p in list(placed) + list(scenery) if p[0] in LOOSE):
        corners = [yaw_turn(wall[3], sx * LOOSE[wall[0]][0] / 2, sz * LOOSE[wall[0]][1] / 2) for sx in (-1, 1) for sz in (-1, 1)]
        for prop in placed:
            if prop[0] in CLUSTERS and any(passes((wall[1] + cx, wall[2] + cz), (wall[1] + cx, wall[2] + cz), prop,
                                                  CLUSTERS[prop[0]], CAR_REACH) for cx, cz in corners):
                raise SystemExit(f"{name}: the wall at ({wall[1]}, {wall[2]}) stands by the {prop[0]} at ({prop[1]}, {prop[2]})")

    print(f"{name}: field {length} x {width}, {len(zombies)} zombies, tries {tries}")
    first_break = min(i for i, _ in posts)
    for i, (a, e, _, k) in enumerate(lines):
        hit = [p for p in placed if p[0] in CLUSTERS and passes(a, e, p, CLUSTERS[p[0]], THROWN_REACH, PAST_THE_END)]
        costs = [p for p in placed + list(scenery) if p[0] in {**OBSTACLES, **LOOSE}
                 and passes(a, e, p, {**OBSTACLES, **LOOSE}[p[0]])]
        print(f"  push {i + 1} at zombie {k + 1}: ({a[0]:.0f},{a[1]:.0f}) -> ({e[0]:.0f},{e[1]:.0f}) breaks "
              f"{', '.join(p[0] for p in hit) or 'nothing'}; hits {', '.join(p[0] for p in costs) or 'nothing'}")
        if i < first_break and hit:
            raise SystemExit(f"{name}: push {i + 1} breaks {hit[0][0]} at ({hit[0][1]}, {hit[0][2]}) before its time")

    return name, build_level(name, length, width, tries, ground, start, zombies, placed + list(scenery))


def edge(name, x, z, size):
    return {"name": name, "position": [x, 0, z],
            "components": [{"type": "BoxCollider", "size": size, "center": [0, 12, 0], "enabled": False},
                           {"type": "ColliderOnlyActivInRound"}]}


def turned(yaw):
    return {"rotation": {"euler": [0, yaw, 0]}} if yaw else {}


def build_level(name, length, width, tries, ground, start, zombies, placed):
    pattern, seed, colors, curb = ground
    hl, hw = length / 2, width / 2
    ids = [f"Zombie{i + 1}" for i in range(len(zombies))]
    children = [
        {"name": "Ground", "layer": 21, "components": [
            {"type": "BoxCollider", "size": [length + 40, 10, width + 40], "center": [0, -5, 0]},
            {"type": "MeshRenderer",
             "mesh": {"parts": [{"shape": "box", "size": [length, 0.4, width], "position": [0, -0.2, 0]}]},
             "material": {"texture": {"pattern": pattern, "seed": seed, "size": 256, "colors": colors},
                          "tiling": [max(1, round(length / 40)), max(1, round(width / 40))]}}]},
        {"name": "Curb", "components": [{"type": "MeshRenderer", "mesh": {"parts": [
            {"shape": "box", "size": [length + 4, 2, 2], "position": [0, 1, -hw - 1]},
            {"shape": "box", "size": [length + 4, 2, 2], "position": [0, 1, hw + 1]},
            {"shape": "box", "size": [2, 2, width], "position": [-hl - 1, 1, 0]},
            {"shape": "box", "size": [2, 2, width], "position": [hl + 1, 1, 0]}]},
            "material": {"color": curb}}]},
        {"name": "Field", "template": "PlayField", "position": [0, 0, 0], "scale": [length, 60, width]},
        {"name": "StartPosition",
         "children": [{"name": "StartZone", "template": "StartZone", "position": [start[0], 0, 0]}]},
        {"name": "StartGuard", "position": [start[0], 0, 0], "components": [
            {"type": "BoxCollider", "size": [16, 6, 16], "center": [0, 3, 0], "enabled": False},
            {"type": "ColiderOnlyActivInPutCarInPosition"}]},
        edge("EdgeNear", -hl - 6, 0, [4, 24, width + 16]),
        edge("EdgeFar", hl + 6, 0, [4, 24, width + 16]),
        edge("EdgeLeft", 0, hw + 6, [length + 16, 24, 4]),
        edge("EdgeRight", 0, -hw - 6, [length + 16, 24, 4]),
    ]
    for zid, (template, x, z, yaw, path) in zip(ids, zombies):
        if path:
            points = [f"{zid}Path{i}" for i in range(len(path) + 1)]
            walk = {"type": "WayPoint", "waypoints": points, "speed": 8}
        else:
            walk = {"type": "WayPoint"}
        children.append({"name": zid, "template": template, "position": [x, 0, z], **turned(yaw),
                         "components": [walk]})
        if path:
            for i, (px, pz) in enumerate([(x, z)] + list(path)):
                children.append({"name": f"{zid}Path{i}", "position": [px, 0, pz]})
    counts = {}
    for template, x, z, yaw in placed:
        counts[template] = counts.get(template, 0) + 1
        children.append({"name": f"{template}{counts[template]}", "template": template, "position": [x, 0, z],
                         **turned(yaw)})
    return {
        "name": name,
        "tag": "Level",
        "components": [
            {"type": "GameModeDestroy", "TargetList": ids},
            {"type": "Level", "maxTrys": tries},
            {"type": "DestructionScore", "startZone": "StartZone", "destructionScore": "DestructionScore"},
        ],
        "children": children,
    }


# ---------------------------------------------------------------- writing


def tidy(value):
    """Whole numbers without a fraction, as hand-written data has them."""
    if isinstance(value, float) and value.is_integer():
        return int(value)
    if isinstance(value, list):
        return [tidy(v) for v in value]
    if isinstance(value, dict):
        return {k: tidy(v) for k, v in value.items()}
    return value


def dumps(value, indent=0, width=110):
    """JSON as the hand-written templates have it: short values on one line."""
    flat = json.dumps(value)
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad, inner = " " * indent, " " * (indent + 2)
    if isinstance(value, list):
        return "[\n" + ",\n".join(inner + dumps(v, indent + 2, width) for v in value) + "\n" + pad + "]"
    return "{\n" + ",\n".join(f"{inner}{json.dumps(k)}: {dumps(v, indent + 2, width)}" for k, v in value.items()) + "\n" + pad + "}"


def main():
    sys.dont_write_bytecode = True  # no cache files in the source tree
    from levels11_30 import LEVELS  # the level lists, beside this script
    check = "--check" in sys.argv
    files = {t["name"]: t for t in (WATCHTOWER, BILLBOARD, barn())}
    with contextlib.redirect_stdout(io.StringIO()) if check else contextlib.nullcontext():
        for spec in LEVELS:
            name, data = level(**spec)
            files[name] = data
    stale = []
    for name, data in files.items():
        path = TEMPLATES / f"{name}.json"
        text = dumps(tidy(data)) + "\n"
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.name)
        else:
            path.write_text(text)
    if stale:
        raise SystemExit("out of date: " + ", ".join(stale) + " (run scripts/levels/make_levels.py)")


if __name__ == "__main__":
    main()
