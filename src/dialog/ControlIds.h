// Ids of the utility dialog (resource 102), its controls and the hand cursor (resource 106).
// Preprocessor lines only: the resource script (resources/Korvane.rc) includes this header too.
#ifndef KORVANE_DIALOG_CONTROL_IDS_H
#define KORVANE_DIALOG_CONTROL_IDS_H

#define IDD_KORVANE_UTILITY 102
#define IDR_HAND_CURSOR 106

#define IDC_CLOSE_BUTTON 1
#define IDC_MESH_LIST 1001
#define IDC_REMOVE_MESH 1002
#define IDC_ADD_MESH 1003
#define IDC_GENERATE_MATERIALS 1004
#define IDC_PROXY_LIST 1005
#define IDC_REMOVE_PROXY 1006
#define IDC_ADD_PROXY 1007
#define IDC_BOX_RADIO 1008
#define IDC_PREVIEW_RADIO 1009
#define IDC_DISPLAY_MODE_GROUP 1010
#define IDC_CREDITS_GROUP 1012
#define IDC_MERGE 1019
#define IDC_SAVE 1020
#define IDC_STUDIO_TEXT 1023
#define IDC_COMPANY_TEXT 1024
// Static controls that nothing addresses.
#define IDC_UNADDRESSED (-1)

#endif
