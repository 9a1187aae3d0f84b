#!/usr/bin/env python3
"""Writes a content folder of N 1x1 colliders at one point over a ground
box: every collider overlaps every other, the hostile scene whose pairs grow
with the square of N.

    make_physics_pile.py SOURCE_DIR OUT_DIR N [KIND]

KIND says what the pile is made of:
- bodies (the default): N dynamic boxes, each a Rigidbody2D and a
  BoxCollider2D, whose pairs become contacts;
- statics: N boxes without a Rigidbody2D, all on the world's static ground
  body, whose pairs are never contacts;
- children: one dynamic Rigidbody2D whose N child objects each carry a box,
  all on one body, whose pairs are never contacts;
- layer: N dynamic boxes on a layer that the layer matrix keeps from
  colliding with itself, whose pairs the contact filter refuses;
- pieces: one dynamic Rigidbody2D with one PolygonCollider2D of N disjoint
  triangles, a collider of N fixtures (made at load, taken apart at unload).

The folder borrows the physics stack's settings, sprite and camera; the
colliders carry nothing else.
"""
import json
import os
import shutil
import sys

KINDS = ("bodies", "statics", "children", "layer", "pieces")
# The layer the self-ignoring pile lives on.
DEBRIS_LAYER = 8


def box(objects, path, name, layer=0, body=True, father=None):
    """A GameObject with a 1x1 box at (0, 2) (or at its father's origin),
    with a dynamic Rigidbody2D when body is set; answers the next path id."""
    components = [{"component": {"ref": name + "Transform"}}]
    if body:
        components.append({"component": {"ref": name + "Body"}})
    components.append({"component": {"ref": name + "Collider"}})
    objects.append({"class": "GameObject", "pathID": path, "name": name,
                    "fields": {"m_Name": name, "m_IsActive": True, "m_Layer": layer, "m_Component": components}})
    transform = {"m_GameObject": {"ref": name}, "m_LocalPosition": {"x": 0, "y": 0 if father else 2, "z": 0 if father else 4}}
    if father:
        transform["m_Father"] = {"ref": father}
    objects.append({"class": "Transform", "pathID": path + 1, "name": name + "Transform", "fields": transform})
    if body:
        objects.append({"class": "Rigidbody2D", "pathID": path + 2, "name": name + "Body",
                        "fields": {"m_GameObject": {"ref": name}, "m_BodyType": 0, "m_Mass": 1, "m_GravityScale": 1}})
    objects.append({"class": "BoxCollider2D", "pathID": path + 3, "name": name + "Collider",
                    "fields": {"m_GameObject": {"ref": name}, "m_Enabled": True, "m_Size": {"x": 1, "y": 1}}})
    return path + 4


def pieces(objects, path, count):
    """One body with one polygon collider of count disjoint triangles in
    rows of 300 (0.1 apart, each 0.05 wide: larger than the weld distance,
    never touching another)."""
    name = "Pieces"
    objects.append({"class": "GameObject", "pathID": path, "name": name,
                    "fields": {"m_Name": name, "m_IsActive": True,
                               "m_Component": [{"component": {"ref": name + "Transform"}},
                                               {"component": {"ref": name + "Body"}},
                                               {"component": {"ref": name + "Collider"}}]}})
    objects.append({"class": "Transform", "pathID": path + 1, "name": name + "Transform",
                    "fields": {"m_GameObject": {"ref": name}, "m_LocalPosition": {"x": 0, "y": 2, "z": 4}}})
    objects.append({"class": "Rigidbody2D", "pathID": path + 2, "name": name + "Body",
                    "fields": {"m_GameObject": {"ref": name}, "m_BodyType": 0, "m_Mass": 1, "m_GravityScale": 1}})
    paths = []
    for i in range(count):
        x = round((i % 300) * 0.1 - 15, 3)
        y = round((i // 300) * 0.1, 3)
        paths.append([{"x": x, "y": y}, {"x": round(x + 0.05, 3), "y": y}, {"x": x, "y": round(y + 0.05, 3)}])
    objects.append({"class": "PolygonCollider2D", "pathID": path + 3, "name": name + "Collider",
                    "fields": {"m_GameObject": {"ref": name}, "m_Enabled": True, "m_Points": {"m_Paths": paths}}})


def write_pile(source, out, count, kind="bodies"):
    if kind not in KINDS:
        raise ValueError("unknown pile kind " + kind)
    stack = os.path.join(source, "Content", "physics-stack")
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    for name in ("Info.json", "checker.png", "globalgamemanagers.assets.json", "sharedassets0.json"):
        shutil.copy(os.path.join(stack, name), out)
    with open(os.path.join(stack, "globalgamemanagers.json")) as f:
        managers = json.load(f)
    if kind == "layer":
        matrix = [0xFFFFFFFF] * 32
        matrix[DEBRIS_LAYER] &= ~(1 << DEBRIS_LAYER)
        for o in managers["objects"]:
            if o["class"] == "Physics2DSettings":
                o["fields"]["m_LayerCollisionMatrix"] = matrix
    with open(os.path.join(out, "globalgamemanagers.json"), "w") as f:
        json.dump(managers, f, indent=0)

    with open(os.path.join(stack, "level0.json")) as f:
        level = json.load(f)
    keep = ("Ground", "GroundTransform", "GroundCollider", "Main Camera", "MainCameraTransform", "MainCameraCamera")
    objects = [o for o in level["objects"] if o["name"] in keep]
    for o in objects:
        if o["class"] == "GameObject":
            o["fields"]["m_Component"] = [c for c in o["fields"]["m_Component"] if c["component"]["ref"] in keep]
    path = max(o["pathID"] for o in objects) + 1
    if kind == "pieces":
        pieces(objects, path, count)
    elif kind == "children":
        path = box(objects, path, "Holder", body=True)
        # The holder's own box makes it one of the pile; its children
        # follow it, each a box of its own.
        children = []
        for i in range(count):
            path = box(objects, path, "Box%d" % i, body=False, father="HolderTransform")
            children.append({"ref": "Box%dTransform" % i})
        for o in objects:
            if o["name"] == "HolderTransform":
                o["fields"]["m_Children"] = children
    else:
        for i in range(count):
            path = box(objects, path, "Box%d" % i, layer=DEBRIS_LAYER if kind == "layer" else 0, body=kind != "statics")
    level["objects"] = objects
    with open(os.path.join(out, "level0.json"), "w") as f:
        json.dump(level, f, indent=0)


def main():
    write_pile(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else "bodies")


if __name__ == "__main__":
    main()
