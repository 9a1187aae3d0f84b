#!/usr/bin/env python3
"""Writes a content folder of N dynamic 1x1 boxes stacked at one point over a
ground box: every box overlaps every other, the hostile scene whose contacts
grow with the square of N.

    make_physics_pile.py SOURCE_DIR OUT_DIR N

The folder borrows the physics stack's settings, sprite and camera; the boxes
carry a Rigidbody2D and a BoxCollider2D and nothing else.
"""
import json
import os
import shutil
import sys


def write_pile(source, out, count):
    stack = os.path.join(source, "Content", "physics-stack")
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    for name in ("Info.json", "checker.png", "globalgamemanagers.json", "globalgamemanagers.assets.json", "sharedassets0.json"):
        shutil.copy(os.path.join(stack, name), out)
    with open(os.path.join(stack, "level0.json")) as f:
        level = json.load(f)
    keep = ("Ground", "GroundTransform", "GroundCollider", "Main Camera", "MainCameraTransform", "MainCameraCamera")
    objects = [o for o in level["objects"] if o["name"] in keep]
    for o in objects:
        if o["class"] == "GameObject":
            o["fields"]["m_Component"] = [c for c in o["fields"]["m_Component"] if c["component"]["ref"] in keep]
    path = max(o["pathID"] for o in objects) + 1
    for i in range(count):
        name = "Box%d" % i
        objects.append({"class": "GameObject", "pathID": path, "name": name,
                        "fields": {"m_Name": name, "m_IsActive": True,
                                   "m_Component": [{"component": {"ref": name + "Transform"}},
                                                   {"component": {"ref": name + "Body"}},
                                                   {"component": {"ref": name + "Collider"}}]}})
        objects.append({"class": "Transform", "pathID": path + 1, "name": name + "Transform",
                        "fields": {"m_GameObject": {"ref": name}, "m_LocalPosition": {"x": 0, "y": 2, "z": 4}}})
        objects.append({"class": "Rigidbody2D", "pathID": path + 2, "name": name + "Body",
                        "fields": {"m_GameObject": {"ref": name}, "m_BodyType": 0, "m_Mass": 1, "m_GravityScale": 1}})
        objects.append({"class": "BoxCollider2D", "pathID": path + 3, "name": name + "Collider",
                        "fields": {"m_GameObject": {"ref": name}, "m_Enabled": True, "m_Size": {"x": 1, "y": 1}}})
        path += 4
    level["objects"] = objects
    with open(os.path.join(out, "level0.json"), "w") as f:
        json.dump(level, f, indent=0)


def main():
    write_pile(sys.argv[1], sys.argv[2], int(sys.argv[3]))


if __name__ == "__main__":
    main()
