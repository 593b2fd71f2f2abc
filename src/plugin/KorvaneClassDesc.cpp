// KorvaneClassDesc: the descriptor's answers, naming the one class and creating theUtility.
#include "plugin/KorvaneClassDesc.h"

#include "gateway/ModuleState.h"

namespace KRV {

int KorvaneClassDesc::IsPublic() { return 1; }
void* KorvaneClassDesc::Create(BOOL) { return &theUtility; }
const char* KorvaneClassDesc::ClassName() { return "Korvane"; }
SClass_ID KorvaneClassDesc::SuperClassID() { return GUP_CLASS_ID; }
Class_ID KorvaneClassDesc::ClassID() { return KorvaneClassID(); }
const char* KorvaneClassDesc::Category() { return "KTA<LUM> Utilities"; }

}  // namespace KRV
