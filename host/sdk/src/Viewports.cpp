// The active viewport: a standard view or one set by the host program or a test.
#include "HostState.h"

#include <numbers>

namespace maxsdk {

Matrix3 StandardViewTM(ViewKind kind) {
    // World-to-view: each row is where a world axis lands in view space (x right, y up,
    // z towards the viewer).
    switch (kind) {
    case ViewKind::Front:  // looking along +Y
        return Matrix3(Point3(1, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0), Point3(0, 0, 0));
    case ViewKind::Left:  // looking along +X
        return Matrix3(Point3(0, 0, -1), Point3(-1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0));
    case ViewKind::Perspective: {
        Matrix3 tm = RotateZMatrix(-std::numbers::pi_v<float> / 4);
        tm.RotateX(-std::numbers::pi_v<float> / 3);
        tm.SetTrans(Point3(0, 0, -250));
        return tm;
    }
    case ViewKind::Top:
    case ViewKind::None: break;
    }
    return Matrix3();  // Top: looking down -Z, view axes are the world's
}

void SetActiveView(ViewKind kind) {
    auto& s = State();
    s.haveActiveView = kind != ViewKind::None;
    s.activeView.Set(kind == ViewKind::Perspective, StandardViewTM(kind));
}

void SetActiveView(bool perspective, const Matrix3& affineTM) {
    auto& s = State();
    s.haveActiveView = true;
    s.activeView.Set(perspective, affineTM);
}

int ViewportsHeld() { return State().viewportsHeld; }

}  // namespace maxsdk
