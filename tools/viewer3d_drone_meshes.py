#!/usr/bin/env python3
"""Makes the 3D viewer's quadcopter part meshes.

Every part is a few boxes and cylinders written as an OBJ file in the model's common frame
(y up, the frame's centre near (343.5, 370, 558), arms 225 units long), converted with Qt Quick
3D's balsam into qml/Aerivon/Viewer3D/Viewer3DQml/Drones/Djif450/<part>/node.mesh.

Usage: tools/viewer3d_drone_meshes.py [balsam]  (default /usr/lib/qt6/bin/balsam)
balsam and its OBJ reader come with the Debian packages qt6-quick3d-dev-tools and
qt6-quick3d-assetimporters-plugin; the meshes are kept in the repository, so only a change of the
parts needs them.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

CENTRE_X, CENTRE_Z = 343.5, 558.0
# The motor (and propeller hub) positions; a propeller's hub height is its pivot's y.
PROPELLERS = {
    "DroneModel_propeller22_1": (343.50, 404.07, 783.00),
    "DroneModel_propeller22_2": (343.42, 404.16, 333.06),
    "DroneModel_propeller2_2": (119.51, 402.66, 557.75),
    "DroneModel_propeller2_7": (567.97, 404.00, 558.26),
}
# Arm k and motor k point at these hubs.
HUBS = ["DroneModel_propeller22_1", "DroneModel_propeller2_7", "DroneModel_propeller22_2", "DroneModel_propeller2_2"]


class Mesh:
    def __init__(self):
        self.vertices, self.normals, self.faces = [], [], []

    def quad(self, a, b, c, d, n):
        base = len(self.vertices)
        self.vertices += [a, b, c, d]
        self.normals += [n] * 4
        self.faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]

    def box(self, lo, hi):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        self.quad((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1))
        self.quad((x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (0, 0, -1))
        self.quad((x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (1, 0, 0))
        self.quad((x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (-1, 0, 0))
        self.quad((x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0), (0, 1, 0))
        self.quad((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0))

    def cylinder(self, cx, cz, radius, y0, y1, sides=16):
        ring = [(cx + radius * math.cos(2 * math.pi * i / sides), cz + radius * math.sin(2 * math.pi * i / sides)) for i in range(sides)]
        for i in range(sides):
            (ax, az), (bx, bz) = ring[i], ring[(i + 1) % sides]
            mid = 2 * math.pi * (i + 0.5) / sides
            self.quad((ax, y0, az), (ax, y1, az), (bx, y1, bz), (bx, y0, bz), (math.cos(mid), 0, math.sin(mid)))
            for y, n, first, second in ((y1, (0, 1, 0), (bx, bz), (ax, az)), (y0, (0, -1, 0), (ax, az), (bx, bz))):
                base = len(self.vertices)
                self.vertices += [(cx, y, cz), (first[0], y, first[1]), (second[0], y, second[1])]
                self.normals += [n] * 3
                self.faces.append((base, base + 1, base + 2))

    def write(self, path, name):
        with open(path, "w") as f:
            f.write(f"o {name}\n")
            for v in self.vertices:
                f.write("v %.3f %.3f %.3f\n" % v)
            for n in self.normals:
                f.write("vn %.4f %.4f %.4f\n" % n)
            for a, b, c in self.faces:
                f.write(f"f {a + 1}//{a + 1} {b + 1}//{b + 1} {c + 1}//{c + 1}\n")


def parts():
    result = {}
    for k, hub in enumerate(HUBS, start=1):
        hx, hy, hz = PROPELLERS[hub]
        arm = Mesh()
        half = 12.0
        if abs(hx - CENTRE_X) < 1.0:  # along z
            z0, z1 = sorted((CENTRE_Z + math.copysign(40.0, hz - CENTRE_Z), hz + math.copysign(18.0, hz - CENTRE_Z)))
            arm.box((hx - half, 352.0, z0), (hx + half, 366.0, z1))
        else:  # along x
            x0, x1 = sorted((CENTRE_X + math.copysign(40.0, hx - CENTRE_X), hx + math.copysign(18.0, hx - CENTRE_X)))
            arm.box((x0, 352.0, hz - half), (x1, 366.0, hz + half))
        result[f"DroneModel_arm_{k}"] = arm
        motor = Mesh()
        motor.cylinder(hx, hz, 16.0, 366.0, hy - 4.0)
        result[f"DroneModel_BLDC_{k}"] = motor
    top = Mesh()
    top.box((CENTRE_X - 75.0, 366.0, CENTRE_Z - 75.0), (CENTRE_X + 75.0, 372.0, CENTRE_Z + 75.0))
    result["DroneModel_Base_Top_1"] = top
    bottom = Mesh()
    bottom.box((CENTRE_X - 65.0, 340.0, CENTRE_Z - 65.0), (CENTRE_X + 65.0, 346.0, CENTRE_Z + 65.0))
    bottom.box((CENTRE_X - 30.0, 346.0, CENTRE_Z - 30.0), (CENTRE_X + 30.0, 352.0, CENTRE_Z + 30.0))
    result["DroneModel_Base_bottom_1"] = bottom
    for name, (px, py, pz) in PROPELLERS.items():
        blade = Mesh()
        # Propellers of one sense lie along x, the others along z, so the pairs look different at rest.
        if name.startswith("DroneModel_propeller22"):
            blade.box((px - 110.0, py - 1.5, pz - 9.0), (px + 110.0, py + 1.5, pz + 9.0))
        else:
            blade.box((px - 9.0, py - 1.5, pz - 110.0), (px + 9.0, py + 1.5, pz + 110.0))
        blade.cylinder(px, pz, 8.0, py - 3.0, py + 3.0, sides=8)
        result[name] = blade
    return result


def main():
    balsam = sys.argv[1] if len(sys.argv) > 1 else "/usr/lib/qt6/bin/balsam"
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qml", "Aerivon", "Viewer3D", "Viewer3DQml", "Drones",
                          "Djif450")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as work:
        for name, mesh in sorted(parts().items()):
            obj = os.path.join(work, name + ".obj")
            mesh.write(obj, name)
            out = os.path.join(work, name)
            subprocess.run([balsam, "-o", out, obj], check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            meshes = [f for f in os.listdir(os.path.join(out, "meshes")) if f.endswith(".mesh")]
            if len(meshes) != 1:
                sys.exit(f"{name}: balsam made {meshes}")
            os.makedirs(os.path.join(target, name), exist_ok=True)
            shutil.copyfile(os.path.join(out, "meshes", meshes[0]), os.path.join(target, name, "node.mesh"))
            print(name)


if __name__ == "__main__":
    main()
