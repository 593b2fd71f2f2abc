// TEST HOOKS, not part of the product's script interface: global MAXScript functions through
// which scenario scripts run the two imports the way the dialog's "Add" buttons do, without the
// dialog and its file picker.
//   korvaneTestHookImportMesh "<path>"           ImportAsMesh, answers true or false
//   korvaneTestHookImportProxy "<path>"          ImportAsProxy, answers true or false
//   korvaneTestHookGenerateMaterials <bool>      sets GenerateMaterials, as the check box does
#include "import/MeshImport.h"
#include "import/ProxyImport.h"
#include "plugin/ModuleState.h"

namespace KRV {

namespace {

// Sets CurrentInterface around the call as a script entry point does.
template <typename Import>
Value* RunImport(const char* name, Value** args, int count, Import import)
{
    if (count != 1)
        throw ArgCountError(name, 1, count);
    const std::string path = args[0]->to_string();
    CurrentInterfaceScope scope(CurrentInterface ? CurrentInterface : MAXScript_interface);
    return import(path.c_str()) ? &true_value : &false_value;
}

Value* ImportMeshHook(Value** args, int count)
{
    return RunImport("korvaneTestHookImportMesh", args, count, ImportAsMesh);
}

Value* ImportProxyHook(Value** args, int count)
{
    return RunImport("korvaneTestHookImportProxy", args, count, ImportAsProxy);
}

Value* GenerateMaterialsHook(Value** args, int count)
{
    if (count != 1)
        throw ArgCountError("korvaneTestHookGenerateMaterials", 1, count);
    GenerateMaterials = args[0]->to_bool();
    return &ok;
}

Primitive importMeshHook("korvaneTestHookImportMesh", ImportMeshHook);
Primitive importProxyHook("korvaneTestHookImportProxy", ImportProxyHook);
Primitive generateMaterialsHook("korvaneTestHookGenerateMaterials", GenerateMaterialsHook);

}  // namespace

}  // namespace KRV
