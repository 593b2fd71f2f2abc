// The class descriptor of the one plug-in class: hands out theUtility.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

class KorvaneClassDesc : public ClassDesc {
public:
    int IsPublic() override;
    void* Create(BOOL loading = FALSE) override;
    const char* ClassName() override;
    SClass_ID SuperClassID() override;
    Class_ID ClassID() override;
    const char* Category() override;
};

inline Class_ID KorvaneClassID() { return Class_ID(0x2F44422C, 0x07057036); }

extern KorvaneClassDesc theClassDesc;  // defined among the module objects

}  // namespace KRV
