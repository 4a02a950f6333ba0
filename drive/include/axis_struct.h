// The application structure of an axis or a virtual axis.
//
// The comment behind a member begins with its byte offset in `NcAxisStruct`; pieces that occur more than once count
// from their own start. A member called `parN` is handed to drive parameter N as it stands: what it means is the
// drive's business. Where a virtual axis uses another parameter for it, the comment says which.
#pragma once

#include "drive/include/axis_setup.h"
#include "drive/include/nc_types.h"

namespace krx {

enum class NcSimulationMode : uint8_t { Off = 0, Standard = 1, Complete = 2 };

struct NcAxisSimulation {
    uint8_t initialised;      ///< 92 The parameters below were written or read without error.
    Reserved<1> reserved93;   ///< 93
    uint8_t on;               ///< 94
    NcSimulationMode mode;    ///< 95 As the deployment sets it.
    Reserved<4> reserved96;   ///< 96
    uint16_t model;           ///< 100 Parameter 660. Selects which of the following are written.
    uint16_t par664;          ///< 102
    int32_t par661;           ///< 104 Every model but 0.
    int32_t par662;           ///< 108
    int32_t par663;           ///< 112
    int32_t par1492;          ///< 116 Models 2 and 4.
    int32_t par1493;          ///< 120
    int32_t par1494;          ///< 124
    int32_t par1495;          ///< 128
    int32_t par1496;          ///< 132
    uint8_t par1621;          ///< 136 Models 3 and 4.
    Reserved<3> reserved137;  ///< 137
    int32_t par1619;          ///< 140
    int32_t par1620;          ///< 144
};

/// Names the init-parameter module to load or save. After the start-up it names the one that was entered.
struct NcInitParRequest {
    uint8_t done;                      ///< 152
    uint8_t error;                     ///< 153
    Reserved<2> reserved154;           ///< 154
    uint32_t module_ident;             ///< 156
    std::array<char, 12> module_name;  ///< 160
};

struct NcAxisGlobal {
    uint8_t initialised;        ///< 148 All parameter groups are.
    Reserved<3> reserved149;    ///< 149
    NcInitParRequest init_par;  ///< 152
};

struct NcAxisNetwork {
    uint8_t initialised;       ///< 172
    NetPhase phase;            ///< 173
    uint8_t drive_status;      ///< 174 1 while the drive is known to answer.
    uint8_t system_restarted;  ///< 175 The manager has started the drive's operating system; to be acknowledged.
    uint16_t status_bits;      ///< 176
    uint16_t reached_step;     ///< 178 Of the drive's start-up.
};

/// The argument of most actions that need one: a drive parameter and its value, or the address of a request record.
struct NcServiceRecord {
    static constexpr uint16_t kPending = 0;
    static constexpr uint16_t kNeverUsed = 0xFFFE;
    static constexpr uint16_t kFailed = 0xFFFF;

    void* data;                 ///< 180 The raw value, or a record of requests.h.
    std::array<char, 32> text;  ///< 184 The value as text, to write or as read.
    DrvParId par_id;            ///< 216
    Reserved<2> reserved218;    ///< 218
    uint16_t result;            ///< 220 The ID that was answered, or a constant above. `NcAction::Info`: the data type.
    uint16_t info_length;       ///< 222 `NcAction::Info`: the length in bytes.
};
static_assert(kIsSharedRecord<NcServiceRecord, 44> && offsetof(NcServiceRecord, result) == 40);

/// A drive parameter that selects which data block is meant; unused while its ID is 0.
struct NcDataBlockIndex {
    DrvParId par_id;  ///< 0
    uint16_t value;   ///< 2
};

/// Moves a data block or a parameter table between the drive and a data module, a file or a buffer.
struct NcDataBlockRecord {
    uint8_t done;                           ///< 224
    uint8_t error;                          ///< 225
    Reserved<2> reserved226;                ///< 226
    uint32_t length;                        ///< 228 Bytes transferred; parameters for a table.
    uint32_t module_ident;                  ///< 232 0 for a file.
    const void* module_data;                ///< 236 Null for a file.
    std::array<char, 32> device;            ///< 240
    std::array<char, 32> name;              ///< 272
    NcDataObjectType type;                  ///< 304
    DrvParId par_id;                        ///< 306 The block parameter.
    std::array<NcDataBlockIndex, 2> index;  ///< 308
    uint32_t buffer_size;                   ///< 316
    void* buffer;                           ///< 320
};

struct NcDigitalInputStatus {
    uint8_t reference_switch;  ///< 328
    uint8_t positive_limit;    ///< 329
    uint8_t negative_limit;    ///< 330
    uint8_t trigger1;          ///< 331
    uint8_t trigger2;          ///< 332
    uint8_t enable;            ///< 333
};

struct NcAxisDigitalInputs {
    static constexpr std::size_t kConfigurable = 5;
    // Bits of a `config` word. Input i becomes bit i of the parameter named.
    static constexpr uint16_t kToPar186 = 0x0001;
    static constexpr uint16_t kToPar583 = 0x0002;
    static constexpr uint16_t kToPar184 = 0x0120;  ///< Both must be set.

    uint8_t initialised;                          ///< 324
    Reserved<3> reserved325;                      ///< 325
    NcDigitalInputStatus status;                  ///< 328
    Reserved<2> reserved334;                      ///< 334
    std::array<uint16_t, kConfigurable> config;   ///< 336
    Reserved<2> reserved346;                      ///< 346
    std::array<uint8_t, kConfigurable> commands;  ///< 348 One bit each of parameter 185, sent by `WriteInputs`.
    Reserved<3> reserved353;                      ///< 353
};

struct NcAxisEncoder {
    uint8_t initialised;      ///< 356
    Reserved<3> reserved357;  ///< 357
    uint8_t par672;           ///< 360
    Reserved<3> reserved361;  ///< 361
    int32_t par673;           ///< 364
    int32_t par674;           ///< 368
};

struct NcAxisLimits {
    uint8_t initialised;      ///< 372
    Reserved<3> reserved373;  ///< 373
    int32_t par119;           ///< 376
    int32_t par120;           ///< 380
    int32_t par121;           ///< 384
    int32_t par122;           ///< 388
    int32_t par123;           ///< 392
    int32_t par124;           ///< 396
    int32_t par125;           ///< 400 Virtual axis: 415, its only limit. The movement set-up determines it.
    int32_t par150;           ///< 404
    int32_t par126;           ///< 408
    int32_t par127;           ///< 412
    Reserved<4> reserved416;  ///< 416
    int32_t par99;            ///< 420
    int32_t par98;            ///< 424
    int32_t par635;           ///< 428
    int32_t par1150;          ///< 432
    int32_t par1163;          ///< 436
};

struct NcPositionController {
    int32_t par100;  ///< 444
    int32_t par101;  ///< 448
    int32_t par102;  ///< 452
    int32_t par103;  ///< 456
    int32_t par104;  ///< 460
    int32_t par105;  ///< 464
};

struct NcSpeedController {
    int32_t par253;  ///< 468
    int32_t par255;  ///< 472
    int32_t par283;  ///< 476
};

/// The names are those of filter 0; filter k uses the IDs k above them.
struct NcCurrentFilter {
    uint16_t type;          ///< 0 Parameter 1030. The rest is not sent while it is 0.
    Reserved<2> reserved2;  ///< 2
    int32_t par1033;        ///< 4
    int32_t par1036;        ///< 8
    int32_t par1039;        ///< 12
    int32_t par1042;        ///< 16
    int32_t par1045;        ///< 20
    uint16_t par824;        ///< 24
    uint16_t par827;        ///< 26
};

/// Sent only in the controller mode `kMode`.
struct NcControllerModeParameters {
    static constexpr uint8_t kMode = 7;

    uint8_t par653;           ///< 564
    uint8_t par654;           ///< 565 The next three are sent only while it is 0.
    Reserved<2> reserved566;  ///< 566
    int32_t par655;           ///< 568
    int32_t par656;           ///< 572
    int32_t par657;           ///< 576
    int32_t par957;           ///< 580
};

struct NcFeedForward {
    int32_t par746;  ///< 588
    int32_t par87;   ///< 592
    int32_t par89;   ///< 596
    int32_t par24;   ///< 600
    int32_t par301;  ///< 604
    int32_t par747;  ///< 608
};

struct NcControllerModel {
    int32_t par1600;  ///< 624
    int32_t par1626;  ///< 628
    int32_t par1601;  ///< 632
    int32_t par1627;  ///< 636
    int32_t par1602;  ///< 640
    int32_t par1603;  ///< 644
};

struct NcAxisController {
    uint8_t initialised;                         ///< 440
    uint8_t status_bit19;                        ///< 441 Of the drive's status word; always 1 for a virtual axis.
    uint8_t on;                                  ///< 442
    uint8_t mode;                                ///< 443 Parameter 328.
    NcPositionController position;               ///< 444
    NcSpeedController speed;                     ///< 468
    std::array<NcCurrentFilter, 3> filters;      ///< 480
    NcControllerModeParameters mode_parameters;  ///< 564
    uint16_t position_mode;                      ///< 584 Parameter 1393.
    Reserved<2> reserved586;                     ///< 586
    NcFeedForward feed_forward;                  ///< 588
    uint16_t speed_mode;                         ///< 612 Parameter 1630.
    Reserved<2> reserved614;                     ///< 614
    int32_t par1628;                             ///< 616
    int32_t par1585;                             ///< 620
    NcControllerModel model;                     ///< 624
};

enum class NcMoveKind : uint16_t {
    Standstill = 0,
    Reported = 1,  ///< The drive moves, though no action of the manager started it.
    Homing = 106,
    BasisMove = 130,
    Stop = 261,
    ParameterList = 16384,
};

/// Values of `NcMoveIdentification::detail` besides 0 and the `NcSubject` of a basis movement.
inline constexpr uint16_t kMoveDetailDriveStop = 136;
inline constexpr uint16_t kMoveDetailBasisHalt = 219;
inline constexpr uint16_t kMoveDetailStop = 261;

/// What moves the axis at present.
struct NcMoveIdentification {
    NcMoveKind kind;  ///< 648
    uint16_t detail;  ///< 650

    bool operator==(const NcMoveIdentification&) const = default;
};

struct NcStopConfiguration {
    uint8_t par174;         ///< 0 Virtual axis: 625.
    uint8_t par175;         ///< 1
    Reserved<2> reserved2;  ///< 2
};

struct NcAxisStop {
    uint8_t initialised;                                ///< 652
    Reserved<3> reserved653;                            ///< 653
    uint8_t command;                                    ///< 656 Sent with a halt: parameter 176, virtual axis 576.
    Reserved<3> reserved657;                            ///< 657
    std::array<NcStopConfiguration, 4> configurations;  ///< 660
    uint8_t par1193;                                    ///< 676
    Reserved<3> reserved677;                            ///< 677
    int32_t par1618;                                    ///< 680
    uint8_t par197;                                     ///< 684
    Reserved<3> reserved685;                            ///< 685
};

struct NcAxisHoming {
    uint8_t initialised;             ///< 688
    Reserved<3> reserved689;         ///< 689
    uint8_t done;                    ///< 692
    Reserved<3> reserved693;         ///< 693
    int32_t status1;                 ///< 696 Parameter 151, read when the homing has ended.
    int32_t status2;                 ///< 700 Parameter 172, likewise.
    int32_t position;                ///< 704 Sent with the start, as are `mode` and `options`.
    int32_t par153;                  ///< 708
    int32_t par154;                  ///< 712
    int32_t par155;                  ///< 716
    uint8_t mode;                    ///< 720
    std::array<uint8_t, 5> options;  ///< 721 Sent as one bit each.
    Reserved<2> reserved726;         ///< 726
    int32_t par158;                  ///< 728
    int32_t par1189;                 ///< 732
    int32_t par1188;                 ///< 736
    int32_t par1182;                 ///< 740
};

/// Parameter 416, which the movement subjects with an option depend on.
struct NcMoveOption {
    uint8_t initialised;      ///< 784
    uint8_t mode;             ///< 785
    Reserved<2> reserved786;  ///< 786
    int32_t value;            ///< 788
};

struct NcAxisBasisMove {
    static constexpr uint16_t kDefaultFactor = 10000;

    uint8_t initialised;              ///< 744
    Reserved<3> reserved745;          ///< 745
    uint8_t in_position;              ///< 748 Cleared by a start, then follows the drive's status word.
    Reserved<3> reserved749;          ///< 749
    std::array<uint16_t, 2> factors;  ///< 752 Sent whenever they change: parameter 116, virtual axis 782.
    int32_t target;                   ///< 756 Of the discrete movements.
    float speed1;                     ///< 760 Parameter 161, virtual axis 404. Starts `ContinuousMove1`.
    float speed2;                     ///< 764 Parameter 162, virtual axis 405. Starts `ContinuousMove2`.
    int32_t par163;                   ///< 768 Virtual axis: 406.
    int32_t par164;                   ///< 772 Virtual axis: 407.
    int32_t par165;                   ///< 776 Virtual axis: 408.
    int32_t par166;                   ///< 780 Virtual axis: 409.
    NcMoveOption option;              ///< 784
    Reserved<12> reserved792;         ///< 792
};

/// Follows the drive's cyclic frame.
struct NcAxisMonitor {
    int32_t position;          ///< 1104
    float speed;               ///< 1108
    uint8_t error;             ///< 1112 The drive announces one, or the message block counts one.
    uint8_t warning;           ///< 1113 Likewise.
    uint8_t status_bit18;      ///< 1114 Of the drive's status word.
    Reserved<1> reserved1115;  ///< 1115
};

/// Set by the commissioning tool.
struct NcTestOptions {
    uint8_t work_in_place;     ///< 1164 The tool works on the application's structure, not on a copy.
    uint8_t no_move_abort;     ///< 1165 Leaving the exclusive mode does not stop a movement.
    Reserved<2> reserved1166;  ///< 1166
};

enum class PlcOpenAxisState : uint8_t {
    Unknown = 0,
    Disabled = 1,
    Standstill = 2,
    Homing = 3,
    StoppedByDrive = 4,
    Stopping = 5,
    DiscreteMotion = 6,
    ContinuousMotion = 7,
    OtherMotion = 9,
    ErrorStop = 10,
};

struct NcAxisStruct {
    static constexpr uint16_t kStatedSize = 1228;

    NcStructHeader header;               ///< 0
    NcAxisSimulation simulation;         ///< 92
    NcAxisGlobal global;                 ///< 148
    NcAxisNetwork network;               ///< 172
    NcServiceRecord service;             ///< 180
    NcDataBlockRecord data_block;        ///< 224
    NcAxisDigitalInputs digital_inputs;  ///< 324
    NcAxisEncoder encoder;               ///< 356
    NcAxisLimits limits;                 ///< 372
    NcAxisController controller;         ///< 440
    NcMoveIdentification move;           ///< 648
    NcAxisStop stop;                     ///< 652
    NcAxisHoming homing;                 ///< 688
    NcAxisBasisMove basis_move;          ///< 744
    NcAxisSetup setup;                   ///< 804
    NcAxisMonitor monitor;               ///< 1104
    NcMsgBlock message;                  ///< 1116
    NcTestOptions test_options;          ///< 1164
    NcTestBlock test;                    ///< 1168
    NcObj* own_object;                   ///< 1216 Its structure supplies `setup` and `data_block` to an action,
    NcObj* second_object;                ///< 1220 or this one's does, with `kActionSecondStructure`. Library's to set.
    PlcOpenAxisState plcopen_state;      ///< 1224
    Reserved<3> reserved1225;            ///< 1225
};

static_assert(kIsSharedRecord<NcAxisStruct, NcAxisStruct::kStatedSize>);
static_assert(offsetof(NcAxisStruct, simulation) == 92);
static_assert(offsetof(NcAxisStruct, global) == 148);
static_assert(offsetof(NcAxisStruct, network) == 172);
static_assert(offsetof(NcAxisStruct, service) == 180);
static_assert(offsetof(NcAxisStruct, data_block) == 224);
static_assert(offsetof(NcAxisStruct, digital_inputs) == 324);
static_assert(offsetof(NcAxisStruct, encoder) == 356);
static_assert(offsetof(NcAxisStruct, limits) == 372);
static_assert(offsetof(NcAxisStruct, controller) == 440);
static_assert(offsetof(NcAxisStruct, controller.filters) == 480);
static_assert(offsetof(NcAxisStruct, controller.feed_forward) == 588);
static_assert(offsetof(NcAxisStruct, move) == 648);
static_assert(offsetof(NcAxisStruct, stop) == 652);
static_assert(offsetof(NcAxisStruct, homing) == 688);
static_assert(offsetof(NcAxisStruct, basis_move) == 744);
static_assert(offsetof(NcAxisStruct, setup) == 804);
static_assert(offsetof(NcAxisStruct, setup.asynchronous_motor) == 828);
static_assert(offsetof(NcAxisStruct, setup.synchronous_motor) == 916);
static_assert(offsetof(NcAxisStruct, setup.motor_phasing) == 992);
static_assert(offsetof(NcAxisStruct, setup.controller) == 1016);
static_assert(offsetof(NcAxisStruct, setup.current_ripple) == 1072);
static_assert(offsetof(NcAxisStruct, setup.movement) == 1092);
static_assert(offsetof(NcAxisStruct, monitor) == 1104);
static_assert(offsetof(NcAxisStruct, message) == 1116);
static_assert(offsetof(NcAxisStruct, test) == 1168);
static_assert(offsetof(NcAxisStruct, own_object) == 1216);
static_assert(offsetof(NcAxisStruct, plcopen_state) == 1224);

}  // namespace krx
