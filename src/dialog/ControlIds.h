// Ids of the utility dialog (resource 102), its controls and the hand cursor (resource 106).
#pragma once

namespace KRV {

constexpr int UtilityDialogResource = 102;
constexpr int HandCursorResource = 106;

constexpr int CloseButtonId = 1;
constexpr int MeshListId = 1001;
constexpr int RemoveMeshButtonId = 1002;
constexpr int AddMeshButtonId = 1003;
constexpr int GenerateMaterialsCheckId = 1004;
constexpr int ProxyListId = 1005;
constexpr int RemoveProxyButtonId = 1006;
constexpr int AddProxyButtonId = 1007;
constexpr int BoxRadioId = 1008;
constexpr int PreviewRadioId = 1009;
constexpr int MergeButtonId = 1019;
constexpr int SaveButtonId = 1020;
constexpr int StudioTextId = 1023;
constexpr int CompanyTextId = 1024;

}  // namespace KRV
