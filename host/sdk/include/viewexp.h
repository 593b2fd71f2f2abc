// ViewExp: a viewport as the plug-in sees it.
#pragma once

#include "geometry.h"
#include "maxtypes.h"

class ViewExp {
public:
    BOOL IsPerspView() const { return perspective_; }
    // The world-to-view transform of the viewport.
    void GetAffineTM(Matrix3& tm) const { tm = affineTM_; }

    // ours: set by the host program and tests
    void Set(bool perspective, const Matrix3& affineTM) {
        perspective_ = perspective;
        affineTM_ = affineTM;
    }

private:
    bool perspective_ = true;
    Matrix3 affineTM_;
};

namespace maxsdk {

enum class ViewKind { Perspective, Top, Front, Left, None };

// The active viewport of the host: a standard view, or None (GetActiveViewport gives null).
void SetActiveView(ViewKind kind);
// Any view: perspective or not, with its world-to-view transform.
void SetActiveView(bool perspective, const Matrix3& affineTM);
Matrix3 StandardViewTM(ViewKind kind);  // world-to-view of the orthographic standard views
int ViewportsHeld();                    // GetActiveViewport calls not yet given back

}  // namespace maxsdk
