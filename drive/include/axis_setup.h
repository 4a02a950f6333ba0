// The set-up section of an axis structure: inputs and results of the identification runs that a drive performs.
// Offsets and the `parN` names are explained in axis_struct.h.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

/// What the set-up of an axis is busy with.
enum class NcSetupCode : uint16_t {
    None = 0,
    InitialParameters = 1,
    Movement = 3,
    Controller = 105,
    AsynchronousMotor = 141,
    SynchronousMotor = 142,
    MotorPhasing = 143,
    CurrentRipple = 144,
    Stopping = 261,
    Saving = 341,
};

/// Opens the block of each kind of set-up.
struct NcSetupState {
    uint16_t status;  ///< 0 The mode while it runs, the action that interrupts it, or 0.
    uint8_t done;     ///< 2
    uint8_t error;    ///< 3
};

struct NcSetupAsynchronousMotor {
    NcSetupState state;       ///< 828
    float result;             ///< 832
    uint16_t mode;            ///< 836
    Reserved<2> reserved838;  ///< 838
    int32_t par977;           ///< 840
    int32_t par986;           ///< 844
    int32_t par979;           ///< 848
    int32_t par990;           ///< 852
    int32_t par989;           ///< 856
    int32_t par1283;          ///< 860
    uint8_t par976;           ///< 864 From here on, a value of 0 is not sent.
    uint8_t par991;           ///< 865
    Reserved<2> reserved866;  ///< 866
    float par978;             ///< 868
    float par980;             ///< 872
    float par981;             ///< 876
    float par982;             ///< 880
    float par983;             ///< 884
    float par984;             ///< 888
    float par985;             ///< 892
    float par987;             ///< 896
    float par988;             ///< 900
    float par974;             ///< 904
    int32_t par992;           ///< 908
    int32_t par993;           ///< 912
};

struct NcSetupSynchronousMotor {
    NcSetupState state;       ///< 916
    float result;             ///< 920
    uint16_t mode;            ///< 924
    uint8_t par976;           ///< 926
    Reserved<1> reserved927;  ///< 927
    int32_t par977;           ///< 928
    int32_t par986;           ///< 932
    int32_t par979;           ///< 936
    float par982;             ///< 940
    float par983;             ///< 944
    float par987;             ///< 948
    int32_t par1283;          ///< 952
    uint8_t par991;           ///< 956 From here on, a value of 0 is not sent.
    Reserved<3> reserved957;  ///< 957
    float par978;             ///< 960
    float par980;             ///< 964
    float par981;             ///< 968
    float par984;             ///< 972
    float par985;             ///< 976
    float par974;             ///< 980
    int32_t par992;           ///< 984
    int32_t par993;           ///< 988
};

struct NcSetupMotorPhasing {
    static constexpr uint16_t kDefaultMode = 34;

    NcSetupState state;        ///< 992
    int32_t par63;             ///< 996 Result, read back.
    uint8_t par47;             ///< 1000 Result, read back.
    Reserved<3> reserved1001;  ///< 1001
    uint16_t mode;             ///< 1004
    Reserved<2> reserved1006;  ///< 1006
    int32_t par275;            ///< 1008
    int32_t par874;            ///< 1012
};

struct NcSetupController {
    // Bits of `mode`: which sets of controller parameters the run determines.
    static constexpr uint16_t kPositionSet = 0x0001;
    static constexpr uint16_t kSpeedSetAndFilters = 0x0002;
    static constexpr uint16_t kAwaitsCommand = 0x0004;  ///< With `kFeedForwardSet`: takes `NcAction::SetupCommand`.
    static constexpr uint16_t kFeedForwardSet = 0x0020;
    static constexpr uint16_t kSpeedSetAndFilter0 = 0x0080;
    static constexpr uint16_t kFilter1 = 0x0100;
    static constexpr uint16_t kFilter2 = 0x0200;
    static constexpr uint16_t kModelSet = 0x8000;

    NcSetupState state;              ///< 1016
    uint16_t mode;                   ///< 1020
    std::array<uint8_t, 2> options;  ///< 1022 Bits 0 and 1 of parameter 1111.
    float par1101;                   ///< 1024 Preset to 25.
    float par1102;                   ///< 1028 Preset to 50.
    int32_t par1103;                 ///< 1032 Sent as a float.
    float par1104;                   ///< 1036 Preset to 2000.
    int32_t par1112;                 ///< 1040
    int32_t par1110;                 ///< 1044
    int32_t par1119;                 ///< 1048
    int32_t par1120;                 ///< 1052
    uint16_t par1124;                ///< 1056
    Reserved<2> reserved1058;        ///< 1058
    int32_t par1121;                 ///< 1060
    int32_t par1122;                 ///< 1064
    int32_t par1123;                 ///< 1068
};

struct NcSetupCurrentRipple {
    NcSetupState state;        ///< 1072
    float result;              ///< 1076
    uint16_t mode;             ///< 1080
    Reserved<1> reserved1082;  ///< 1082
    uint8_t par1131;           ///< 1083
    float par1134;             ///< 1084 Not sent when 0.
    int32_t par878;            ///< 1088
};

struct NcSetupMovement {
    NcSetupState state;              ///< 1092
    uint16_t mode;                   ///< 1096
    std::array<uint8_t, 2> options;  ///< 1098 Set bits 0 and 1 of the mode that is sent.
    int32_t par1306;                 ///< 1100
};

/// The data module that a set-up takes its initial parameters from, or saves its results in.
struct NcSetupDataObject {
    uint32_t ident;             ///< 808
    uint8_t done;               ///< 812
    uint8_t error;              ///< 813
    Reserved<2> reserved814;    ///< 814
    std::array<char, 12> name;  ///< 816
};

struct NcAxisSetup {
    uint8_t active;                               ///< 804
    uint8_t list_transferred;                     ///< 805
    NcSetupCode code;                             ///< 806
    NcSetupDataObject data_object;                ///< 808
    NcSetupAsynchronousMotor asynchronous_motor;  ///< 828
    NcSetupSynchronousMotor synchronous_motor;    ///< 916
    NcSetupMotorPhasing motor_phasing;            ///< 992
    NcSetupController controller;                 ///< 1016
    NcSetupCurrentRipple current_ripple;          ///< 1072
    NcSetupMovement movement;                     ///< 1092
};
static_assert(kIsSharedRecord<NcAxisSetup, 300>);

}  // namespace krx
