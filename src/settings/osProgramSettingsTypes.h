#pragma once
// Enumerations of the program settings. Each is stored as one byte holding the
// member's ordinal; files carry the ordinal as a decimal integer.

#include <cstdint>

enum TCheckChangedFileAction : uint8_t {
    ccfaAskIfReady,
    ccfaAskWhenReady,
    ccfaLoadIfReady,
    ccfaLoadWhenReady
};

enum TCutterCompensationOption : uint8_t { ccopNIST, ccopEasyLeadIn, ccopNormal };

enum TUserMacroPathMode : uint8_t { umpm_Disabled, umpm_PartProgram, umpm_UserDefined };

// The first fourteen match the zoom directions of the 3D view one to one.
enum TGCodeViewMode : uint8_t {
    gcvm_Front,
    gcvm_Back,
    gcvm_Top,
    gcvm_Bottom,
    gcvm_Left,
    gcvm_Right,
    gcvm_ISO_1,
    gcvm_ISO_2,
    gcvm_ISO_3,
    gcvm_ISO_4,
    gcvm_ISO_5,
    gcvm_ISO_6,
    gcvm_ISO_7,
    gcvm_ISO_8,
    gcvm_CustomView1,
    gcvm_CustomView2,
    gcvm_CustomView3,
    gcvm_CustomView4
};

enum TRVColorMode : uint8_t { rvcmSpectral, rvcmGradient };

enum TRZColorMode : uint8_t { rzcmSpectral, rzcmGradient };

enum THomingButtonType : uint8_t { hbmtSingle, hbmtFull };

enum TCameraType : uint8_t { camtUSB, camtIP };

enum TCameraBrand : uint8_t {
    cambUndefined,
    cambFoscam,
    cambPanasonic,
    cambAviosys,
    cambSmartec,
    cambACTi,
    cambArcVision,
    cambAxis,
    cambDLink,
    cambBeward,
    cambGenius,
    cambPlanet,
    cambSamsung,
    cambTrendnet,
    cambVivotek
};

enum TCameraFormat : uint8_t { camfMJPEG, camfH264 };

// Page shown after the home page when the desktop is first shown.
enum TPageAtControlSoftwareOpening : uint8_t {
    pcso_Home,
    pcso_ProjectWork,
    pcso_ProjectWork3D,
    pcso_ProjectWorkPlasma,
    pcso_ProjectSimulate,
    pcso_ProjectEdit
};
