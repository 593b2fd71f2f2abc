// The ten MAXScript callback registrations that run the scene sweep, and their removals.
#pragma once

namespace KRV {

struct CallbackScript {
    const char* registration;  // run by Start
    const char* removal;       // run by Stop
};

inline constexpr CallbackScript CallbackScripts[] = {
    {"callbacks.addscript #selectednodesPostDelete  \"korvaneDefaultCallBack()\" id: #KTALUM_SelectionNodePostDelete",
     "try( callbacks.removeScripts id: #KTALUM_SelectionNodePostDelete )catch()"},
    {"callbacks.addscript #filePostMerge  \"korvaneDefaultCallBack()\" id: #KTALUM_filePostMerge",
     "try( callbacks.removeScripts id: #KTALUM_filePostMerge )catch()"},
    {"callbacks.addscript #postImport  \"korvaneDefaultCallBack()\" id: #KTALUM_postImport",
     "try( callbacks.removeScripts id: #KTALUM_postImport )catch()"},
    {"callbacks.addscript #systemPostNew  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostNew",
     "try( callbacks.removeScripts id: #KTALUM_systemPostNew )catch()"},
    {"callbacks.addscript #systemPostReset  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostReset",
     "try( callbacks.removeScripts id: #KTALUM_systemPostReset )catch()"},
    {"callbacks.addscript #sceneUndo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneUndo",
     "try( callbacks.removeScripts id: #KTALUM_sceneUndo )catch()"},
    {"callbacks.addscript #sceneRedo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneRedo",
     "try( callbacks.removeScripts id: #KTALUM_sceneRedo )catch()"},
    {"callbacks.addScript #selectionSetChanged \"korvaneDefaultCallBack()\" id: #KTALUM_selectionSetChanged ",
     "try( callbacks.removeScripts id: #KTALUM_selectionSetChanged ) catch()"},
    {"callbacks.addScript #nodeCreated \"korvaneDefaultCallBack()\" id: #KTALUM_nodeCreated",
     "try( callbacks.removeScripts id: #KTALUM_nodeCreated ) catch()"},
    {"callbacks.addScript #postNodeGeneralPropChanged \"korvaneDefaultCallBack()\" id: #KTALUM_postNodeGeneralPropChanged",
     "try( callbacks.removeScripts id: #KTALUM_postNodeGeneralPropChanged) catch()"},
};

}  // namespace KRV
