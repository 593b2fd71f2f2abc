// The two imports and their parts, for the dialog's "Add" buttons and for tests.
#pragma once

#include "import/ColorPicking.h"
#include "import/FileBaseName.h"
#include "import/MaterialGeneration.h"
#include "import/MeshAssembly.h"
#include "import/MeshImport.h"
#include "import/ProxyImport.h"
#include "import/UniqueNodeName.h"
