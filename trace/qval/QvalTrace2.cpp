// The members of "NewTraceConfig" and its properties. The tables give both the declaration and the dispatcher.
#include "trace/qval/QvalTrace2.h"

#include <mutex>

#include "trace/config/ConfigJson.h"
#include "trace/support/EpochClock.h"
#include "trace/support/System.h"

namespace QvTrace2 {
namespace {

using Config = QvalTraceConfig;

constexpr const char* DataPointPrefix = "DataPoint";

/// An IEC type or an enumeration.
struct MemberType {
    IEC_TYPE iec = IEC_DINT;
    const QvalTypeEnumTypeGroup& (*enumeration)() = nullptr;
};

constexpr MemberType String{IEC_STRING};
constexpr MemberType Int{IEC_INT};
constexpr MemberType Dint{IEC_DINT};
constexpr MemberType Lint{IEC_LINT};
constexpr MemberType Real{IEC_REAL};
constexpr MemberType Lreal{IEC_LREAL};
constexpr MemberType State{.enumeration = QvalTypeEnumTypeGroup_helper<QvTraceRecorderStateEnum>::GetDecl};
constexpr MemberType Condition{.enumeration = QvalTypeEnumTypeGroup_helper<QvTraceTriggerConditionEnum>::GetDecl};

struct Argument {
    const char* name;
    MemberType type;
};

constexpr Argument DataPointArguments[] = {{"DataPointName", String}};
constexpr Argument TriggerArguments[] = {
    {"Condition", Condition}, {"DataPoint", String}, {"Threshold", Lreal}, {"Window", Lreal}};
constexpr Argument ExportArguments[] = {{"ColumnSeparator", String}, {"DecimalMark", String}};

template <typename SimpleDecl, typename EnumDecl>
void Declare(AbstractQvalTypeGroup& group, const char* name, MemberType type) {
    if (type.enumeration != nullptr) {
        group.add<EnumDecl>(name, type.enumeration());
    } else {
        group.add<SimpleDecl>(name, type.iec);
    }
}

void DeclareMethod(QvalInterfaceType& type, const char* name, std::span<const Argument> arguments) {
    if (arguments.empty()) {
        type.add<QvalSimpleFunctionType>(name);
        return;
    }
    auto& method = type.add<QvalParametrizedMethodType>(name);
    for (const Argument& argument : arguments) {
        Declare<QvalSimpleArgumentType, QvalTypeEnumArgumentType>(method, argument.name, argument.type);
    }
}

int GetIdxOfDataPoint(const char* name) {
    return IndexInName(name, DataPointPrefix);
}

}  // namespace

// Properties

Status QvalImpl::getTraceStatus(Container& out) const {
    return SetValue(out, blocks_.recorder().State);
}

Status QvalImpl::getTriggerTime(Container& out) const {
    const TraceRef trace = TraceConfig::FromIdent(blocks_.recorder().DataIdent);
    return SetValue(out, trace ? trace->samples().triggerTime() : 0);
}

Status QvalImpl::getPlcCycleTime(Container& out) const {
    constexpr uint32_t DefaultUsecs = 2000;
    return SetValue(out, static_cast<float>(ToSeconds(CycleTimeOf(config_.taskClass, DefaultUsecs))));
}

/// What is stored, which is not the working copy until that has been saved.
Status QvalImpl::getCurrentTrcConfig(Container& out) const {
    return SetValue(out, JsonOf(Config::Stored()));
}

template <auto Field>
Status QvalImpl::getSetting(Container& out) const {
    return SetValue(out, config_.*Field);
}

template <unsigned Slot, auto Field>
Status QvalImpl::getOfTrigger(Container& out) const {
    return SetValue(out, std::get<Slot>(config_.startTriggers).*Field);
}

template <EventColumn Column>
Status QvalImpl::getEvents(Container& out) const {
    return GetEventList(Column, out);
}

Status QvalImpl::setVarIsDenied(const Container& /*in*/) {
    return TRC_E_READ_ONLY;
}

Status QvalImpl::setPlcTaskClass(const Container& in) {
    config_.taskClass = QvTraceTaskClassEnum{NumberOf<int16_t>(in)};
    return applyTaskClass();
}

Status QvalImpl::setRecordedDataName(const Container& in) {
    const char* const text = TextOf(in);
    config_.recordedDataName = IsEmpty(text) ? Config::DefaultDataName : text;
    return TRC_OK;
}

Status QvalImpl::setErrorReaction(const Container& in) {
    config_.errorReaction = NumberOf<QvTraceErrorReactionEnum>(in);
    return TRC_OK;
}

template <QvTraceConfigParamEnum Id, float Config::*Field>
Status QvalImpl::setTime(const Container& in) {
    config_.*Field = NumberOf<float>(in);
    return blocks_.setConfigParameter(Id, config_.*Field);
}

// The members, in the order in which front ends see them behind the data points.

struct QvalImpl::Property {
    const char* name;
    MemberType type;
    Status (QvalImpl::*get)(Container& out) const;
    Status (QvalImpl::*set)(const Container& in) = &QvalImpl::setVarIsDenied;

    template <QvTraceConfigParamEnum Id, float Config::*Field>
    static constexpr Property Time(const char* name) {
        return {name, Real, &QvalImpl::getSetting<Field>, &QvalImpl::setTime<Id, Field>};
    }
};

struct QvalImpl::Method {
    const char* name;
    Status (QvalImpl::*run)(QvalArguments arguments);
    std::span<const Argument> arguments;
};

constinit const QvalImpl::Property QvalImpl::Properties[] = {
    {"TraceStatus", State, &QvalImpl::getTraceStatus},
    {"TriggerTime", Lint, &QvalImpl::getTriggerTime},
    {"StartTrigger1_Condition", Condition, &QvalImpl::getOfTrigger<0, &StartTrigger::condition>},
    {"StartTrigger1_DataPoint", String, &QvalImpl::getOfTrigger<0, &StartTrigger::dataPoint>},
    {"StartTrigger1_Threshold", Lreal, &QvalImpl::getOfTrigger<0, &StartTrigger::threshold>},
    {"StartTrigger1_Window", Lreal, &QvalImpl::getOfTrigger<0, &StartTrigger::window>},
    {"StartTrigger2_Condition", Condition, &QvalImpl::getOfTrigger<1, &StartTrigger::condition>},
    {"StartTrigger2_DataPoint", String, &QvalImpl::getOfTrigger<1, &StartTrigger::dataPoint>},
    {"StartTrigger2_Threshold", Lreal, &QvalImpl::getOfTrigger<1, &StartTrigger::threshold>},
    {"StartTrigger2_Window", Lreal, &QvalImpl::getOfTrigger<1, &StartTrigger::window>},
    Property::Time<PARAM_DRIVE_SAMPLE_TIME, &Config::korvexSampleTime>("Timing_KorvexSampleTime"),
    {"Timing_PlcTaskClass", Int, &QvalImpl::getSetting<&Config::taskClass>, &QvalImpl::setPlcTaskClass},
    Property::Time<PARAM_TOTAL_RECORDING_TIME, &Config::totalRecordingTime>("Timing_TotalRecordingTime"),
    Property::Time<PARAM_TRIGGER_OFFSET_TIME, &Config::triggerOffsetTime>("Timing_TriggerOffsetTime"),
    Property::Time<PARAM_PV_SAMPLE_TIME, &Config::plcSampleTime>("Timing_PlcSampleTime"),
    {"Timing_ConfiguredPlcCycleTime", Real, &QvalImpl::getPlcCycleTime},
    {"RecordedDataName", String, &QvalImpl::getSetting<&Config::recordedDataName>, &QvalImpl::setRecordedDataName},
    {"ErrorReaction", Dint, &QvalImpl::getSetting<&Config::errorReaction>, &QvalImpl::setErrorReaction},
    {"CurrentTrcConfig", String, &QvalImpl::getCurrentTrcConfig},
};

constinit const QvalImpl::Method QvalImpl::Methods[] = {
    {"AddDataPoint", &QvalImpl::addDataPoint, DataPointArguments},
    {"RemoveDataPoint", &QvalImpl::removeDataPoint, DataPointArguments},
    {"Activate", &QvalImpl::activate},
    {"ForceStart", &QvalImpl::forceStart},
    {"ForceStop", &QvalImpl::forceStop},
    {"Reset", &QvalImpl::reset},
    {"SetStartTrigger", &QvalImpl::setStartTrigger, TriggerArguments},
    {"RemoveStartTrigger", &QvalImpl::removeStartTrigger, TriggerArguments},
    {"SaveData", &QvalImpl::saveData, ExportArguments},
    {"SaveTraceConfig", &QvalImpl::saveTraceConfig},
    {"RemoveStartTrigger1", &QvalImpl::removeStartTrigger1},
    {"RemoveStartTrigger2", &QvalImpl::removeStartTrigger2},
};

constinit const QvalImpl::Property QvalImpl::EventLists[] = {
    {"strArraySeverity", String, &QvalImpl::getEvents<EventColumn::Severity>},
    {"strArrayEventID", String, &QvalImpl::getEvents<EventColumn::EventId>},
    {"strArrayDescription", String, &QvalImpl::getEvents<EventColumn::Description>},
    {"strArrayTime", String, &QvalImpl::getEvents<EventColumn::Time>},
};

void QvalImpl::DeclareMembers(QvalInterfaceType& type) {
    for (unsigned number = 1; number <= Config::MaxDataPoints; ++number) {
        type.add<QvalSimpleVariableType>(DataPointPrefix + std::to_string(number), IEC_STRING);
    }
    for (const Property& property : Properties) {
        Declare<QvalSimpleVariableType, QvalTypeEnumVarType>(type, property.name, property.type);
    }
    for (const Method& method : Methods) DeclareMethod(type, method.name, method.arguments);
    for (const Property& list : EventLists) type.add<QvalSimpleArrayVarType>(list.name, list.type.iec, EventListLength);
}

QvalImpl::DispatchingHelper::DispatchingHelper() {
    properties.add(Properties);
    properties.add(EventLists);
    methods.add(Methods);
}

// The object

QvalImpl::QvalImpl(const char* instanceName) : AbstractBaseQvalInstance(instanceName, QvalTypeOfQvTrace) {
    setConfiguration();
    hook_ = ytnotHookAdd(YTNOT_CONFIG_LOAD, ytnotConfigLoad, this);
}

/// The trace object is left to the tracker, which is about to delete them all.
QvalImpl::~QvalImpl() {
    if (hook_ != 0) ytnotHookRemove(hook_);
    const std::lock_guard lock(lock_);  // Lets a call that is still in progress end.
}

Status QvalImpl::do_Invoke(const char* method, int nIn, const Container* in, int /*nOut*/, Container* /*out*/) {
    const Method* const found = Dispatcher.methods.find(method);
    if (found == nullptr) return TRC_E_UNKNOWN_METHOD;
    const std::lock_guard lock(lock_);
    return (this->*found->run)({nIn, in});
}

Status QvalImpl::do_GetVal(const char* member, Container& out) const {
    const std::lock_guard lock(lock_);
    blocks_.refresh();
    if (const Property* const property = Dispatcher.properties.find(member)) return (this->*property->get)(out);
    const int index = GetIdxOfDataPoint(member);
    if (index < 0) return TRC_E_UNKNOWN_MEMBER;
    return index < std::ssize(config_.dataPoints) ? SetValue(out, config_.dataPoints[index]) : TRC_E_BAD_ARGS;
}

Status QvalImpl::do_SetVal(const char* member, const Container& in) {
    const Property* const property = Dispatcher.properties.find(member);
    if (property == nullptr) return GetIdxOfDataPoint(member) >= 0 ? TRC_E_READ_ONLY : TRC_E_UNKNOWN_MEMBER;
    const std::lock_guard lock(lock_);
    return (this->*property->set)(in);
}

qval_instance_base_t* GetSingleton() {
    static QvalImpl object(Config::ElementName);
    return &object;
}

}  // namespace QvTrace2
