// The provider for drive parameters. The drives sample by themselves: this hands the request to the drive driver,
// follows its progress from task class 1, and reads the module that the driver leaves.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/drive_driver.h"
#include "trace/engine/CyclicProvider.h"
#include "trace/engine/DriveTraceModule.h"
#include "trace/support/HashedString.h"

class KorvexTracer final : public CyclicProvider {
public:
    static constexpr const char* DefaultDatObjName = "KrxTrcDat";

    explicit KorvexTracer(TraceConfig& owner);
    ~KorvexTracer() override;

    void do_unlock(uint32_t value) override;
    void shutdownChild(bool release) override;
    Status addDataPoint(const char* name) override;
    Status addStartTrigger(const char* name, const Trace::Trigger& trigger) override;
    Status applyConfig() override;
    Status checkTrace() const override;
    Status removeDataPoint(const char* name) override;
    Status removeStartTrigger(const char* name, const Trace::Trigger& trigger) override;

private:
    /// One axis of one drive, with the names of its parameters.
    class Channel {
    public:
        Channel(const char* name, uint32_t driveHandle, int axis)
            : name_(Intern(name)), driveHandle_(driveHandle), axis_(axis) {}

        const char* name() const { return name_.get(); }
        size_t parameterCount() const { return parameters_.size(); }
        KRXDRV_PAR_TRACE_DATAPOINT itemFor(uint16_t parId) const;

        /// Gives the parameter its name, "*KRX:" drive "_Axis" axis ":" parameter ID.
        Status addParIdToList(uint16_t parId);
        /// The interned name, or null.
        const char* findParIdEntry(uint16_t parId) const;

    private:
        HashedString name_;
        uint32_t driveHandle_;
        int axis_;
        std::map<uint16_t, HashedString> parameters_;
    };

    // KorvexTracer.cpp
    Status splitDataPoint(const char* name, Channel*& channel, uint16_t& parId);
    Status nameDataPoint(const char* name, KRXDRV_PAR_TRACE_DATAPOINT& item);
    Status determineChannel(Channel*& channel, std::string_view drive, int axis);
    Channel* findChannel(const char* name) const;
    void addWaitForEverTrigger();
    void fillRequest(const TraceParameters& parameters, float totalTime);
    float shortestSampleTime(const TraceParameters& parameters, float totalTime) const;
    bool busy() const { return tracing_ || delivered_; }

    // KorvexTracerRun.cpp
    void cycle() override;
    void do_signalState(QvTraceRecorderStateEnum state) override;
    KrxDrvTraceState lookAtDriver();
    void followProgress();
    Status end(KrxDrvTraceState outcome);
    void abortDriveTrace();
    void cleanupTraceHelper(bool release);

    // KorvexTracerResult.cpp
    Status takeTraceResult();
    Status takeChannelBlock(TraceConfig& trace, const DriveTrace::ChannelBlock& recorded);

    const bool driverBound_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<KRXDRV_PAR_TRACE_DATAPOINT> dataPoints_;
    std::vector<KRXDRV_PAR_TRACE_TRIGGER> triggers_;
    KRXDRV_PAR_TRACE request_{};

    /// When the trigger was first seen. Set while the trace is followed, read after its end.
    std::optional<DriveTrace::Moment> triggerMoment_;

    std::atomic<bool> tracing_ = false;    ///< From the driver's acceptance to do_unlock; holds a reference.
    std::atomic<bool> delivered_ = false;  ///< For good: a provider delivers once.
};
