#!/usr/bin/env python3
"""Writes the level templates Level11-Level30 and the breakable props they need.

    python3 scripts/levels/make_levels.py [--check]

Each level below is a short list of what stands where; this script adds what every level
carries (ground, curb, play field, start zone and guard, edge walls, the level's components) and
places the breakables on the lines the player bot drives: the bot pushes the car from where it
stands at the first zombie still standing and on 30 cm past it, and the next push starts where
that one ended. A `Destroy` prop placed `behind` zombie k stands on push k's line, so the push
that hits the zombie rams it too. The script prints each level's push lines and what lies on
them. --check compares the files with what it would write instead of writing them.
"""
import json
import math
import sys
from pathlib import Path

TEMPLATES = Path(__file__).resolve().parents[2] / "assets" / "templates"
OVERSHOOT = 30  # cm the bot drives past its target

# ---------------------------------------------------------------- the breakable props

WOOD = {"texture": {"pattern": "wood", "seed": 11, "size": 128, "colors": [[0.55, 0.38, 0.2], [0.42, 0.28, 0.14]]}}
ROOF = {"color": [0.32, 0.22, 0.14]}
BOARD = {"color": [0.93, 0.86, 0.62]}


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

# A board on two posts 30 apart, high enough for the car to pass under: each post takes a push.
BILLBOARD = breakable("Billboard", [
    ("PostLeft", [-15, 7, 0], [3, 14, 3], WOOD),
    ("PostRight", [15, 7, 0], [3, 14, 3], WOOD),
    ("BoardLeft", [-9, 19, 0], [18, 10, 1.5], BOARD),
    ("BoardRight", [9, 19, 0], [18, 10, 1.5], BOARD),
], solid=[36, 24, 3], trigger=[40, 26, 7], score=20, mass=5,
    extra_parts=[{"shape": "box", "size": [30, 4, 0.3], "position": [0, 19, -0.9], "material": {"color": [0.8, 0.15, 0.1]}}])

BILLBOARD_POST = 15  # a post's distance from the board's middle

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
CLUSTERS = {"House": (28, 24), "Watchtower": (18, 18), "Billboard": (40, 7), "Shed": (19, 17)}
# And what costs stars: fences, barriers.
OBSTACLES = {"Fence": (24, 4), "Barrier": (4, 24), "ExplosiveBarrel": (8, 8), "Scarecrow": (14, 5)}
CAR_REACH = 3  # half the car's width, and a little


def passes(a, b, prop, footprint):
    """Whether the car, driven from a to b, touches the footprint of prop (template, x, z, yaw)."""
    _, x, z, yaw = prop
    hx, hz = footprint[0] / 2 + CAR_REACH, footprint[1] / 2 + CAR_REACH
    steps = max(1, int(math.hypot(b[0] - a[0], b[1] - a[1])))
    for i in range(steps + 1):
        px, pz = a[0] + (b[0] - a[0]) * i / steps - x, a[1] + (b[1] - a[1]) * i / steps - z
        lx, lz = yaw_turn(-yaw, px, pz)
        if abs(lx) < hx and abs(lz) < hz:
            return True
    return False


# ---------------------------------------------------------------- a level


def level(number, field, tries, ground, zombies, props, behind=(), boards=(), scenery=(), behind_zombies=()):
    """field (length, width); ground (pattern, seed, two colours, curb colour); zombies in the
    order the bot takes them: (template, x, z, yaw, path or None); props and scenery:
    (template, x, z, yaw); behind: (template, zombie index, cm behind it, yaw relative to the
    push); boards: (zombie index, zombie index), a billboard whose posts stand on those pushes;
    behind_zombies: (template, zombie index, cm behind it), a zombie of the same group that the
    push at the first one runs over too."""
    length, width = field
    name = f"Level{number:02d}"
    start = (-length / 2 + 14, 0.0)

    # The bot's pushes.
    lines, here = [], start
    for template, x, z, _, path in zombies:
        d = unit(x - here[0], z - here[1])
        end = (x + OVERSHOOT * d[0], z + OVERSHOOT * d[1])
        lines.append((here, end, d, (x, z)))
        here = end
    for _, end, _, _ in lines:
        if abs(end[0]) > length / 2 - 6 or abs(end[1]) > width / 2 - 6:
            raise SystemExit(f"{name}: a push ends at {end}, off the field")

    zombies = list(zombies)
    for template, k, distance in behind_zombies:
        _, _, d, (zx, zz) = lines[k]
        heading = math.degrees(math.atan2(d[0], d[1]))
        zombies.append((template, round(zx + distance * d[0], 1), round(zz + distance * d[1], 1), round(heading + 180), None))
    placed = list(props)
    for template, k, distance, turn in behind:
        _, _, d, (zx, zz) = lines[k]
        heading = math.degrees(math.atan2(d[0], d[1]))
        placed.append((template, round(zx + distance * d[0], 1), round(zz + distance * d[1], 1), round(heading + turn, 1)))
    for k, j in boards:
        # One post 16 behind zombie k, the other on push j's line, 30 from it.
        _, _, d, (zx, zz) = lines[k]
        a = (zx + 16 * d[0], zz + 16 * d[1])
        (sx, sz), (ex, ez), dj, _ = lines[j]
        # Points s + t·dj at distance 2·post from a: |s - a + t·dj|² = (2·post)².
        fx, fz = sx - a[0], sz - a[1]
        b_ = fx * dj[0] + fz * dj[1]
        c_ = fx * fx + fz * fz - (2 * BILLBOARD_POST) ** 2
        disc = b_ * b_ - c_
        span = math.hypot(ex - sx, ez - sz)
        ts = [t for t in ((-b_ + math.sqrt(disc)), (-b_ - math.sqrt(disc))) if 0 <= t <= span - 8] if disc >= 0 else []
        if not ts:
            raise SystemExit(f"{name}: no billboard post fits push {j + 1}'s line 30 from push {k + 1}'s")
        t = max(ts)
        b = (sx + t * dj[0], sz + t * dj[1])
        yaw = -math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))  # local +X from post a to post b
        placed.append(("Billboard", round((a[0] + b[0]) / 2, 1), round((a[1] + b[1]) / 2, 1), round(yaw, 1)))

    print(f"{name}: field {length} x {width}, {len(zombies)} zombies, tries {tries}")
    first_break = min([k for t, k, _, _ in behind if t in CLUSTERS] + [k for k, _ in boards] + [len(lines) - 1])
    for i, (a, e, _, _) in enumerate(lines):
        hit = [p for p in placed if p[0] in CLUSTERS and passes(a, e, p, CLUSTERS[p[0]])]
        costs = [p for p in placed if p[0] in OBSTACLES and passes(a, e, p, OBSTACLES[p[0]])]
        print(f"  push {i + 1}: ({a[0]:.0f},{a[1]:.0f}) -> ({e[0]:.0f},{e[1]:.0f}) breaks "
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
    from levels11_30 import LEVELS  # noqa: E402 (the level list lives beside this script)
    files = {t["name"]: t for t in (WATCHTOWER, BILLBOARD)}
    for spec in LEVELS:
        name, data = level(**spec)
        files[name] = data
    stale = []
    for name, data in files.items():
        path = TEMPLATES / f"{name}.json"
        text = dumps(data) + "\n"
        if "--check" in sys.argv:
            if not path.exists() or path.read_text() != text:
                stale.append(path.name)
        else:
            path.write_text(text)
    if stale:
        raise SystemExit("out of date: " + ", ".join(stale) + " (run scripts/levels/make_levels.py)")


if __name__ == "__main__":
    main()
