// The I/O scheduler, which moves the process image in step with task class 1, and lets a module take part in each of
// its cycles. All functions are looked up by name (see system.h). Its clocks are in clock.h.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SIOS_OK = 0, SIOS_E_BAD_ARGUMENT = 30600, SIOS_E_BAD_HANDLE = 30601, SIOS_E_NO_RESOURCES = 30602 };

// Input images

typedef struct SiosImage {
    const uint8_t* data;
    uint32_t size;
} SiosImage;

/// A reader's view of the input images. It shows none before the first imgConsumerAct.
typedef struct ImgConsumer {
    uint32_t image_count;
    const SiosImage* images;
} ImgConsumer;

/// Describes the cycle that begins. Only valid during the call that it is passed to.
typedef struct SiosCycle SiosCycle;

/// Null on failure. The consumer is never freed.
ImgConsumer* imgConsumerAlloc(const char* name);

/// Points the consumer at the inputs of this cycle, which stay unchanged until the outputs are released.
void imgConsumerAct(ImgConsumer* consumer, const SiosCycle* cycle);

// Notifications

/// The scheduler calls these from its own context, where they must not wait. Non-zero means success, or ready.
typedef struct SiosCallbacks {
    int32_t (*start)(void* argument, const SiosCycle* cycle);  ///< The inputs have arrived.
    int32_t (*ready)(void* argument);            ///< Asked before `start`; a subscriber that is not misses the cycle.
    int32_t (*release_outputs)(void* argument);  ///< It is time to write the outputs.
    void* argument;
} SiosCallbacks;

enum { SIOS_NOTIFY_INPUTS_AND_OUTPUTS = 2 };

/// 0 is none.
typedef uint32_t SiosSubscription;

/// `consumer` is the name of an image consumer. The callbacks are copied, and not called before the activation.
int32_t siosSubscribeNotification(const char* consumer, uint32_t kind, const SiosCallbacks* callbacks,
                                  SiosSubscription* subscription);
int32_t siosActivateNotification(SiosSubscription subscription);

/// No callback is called once this has returned.
int32_t siosUnsubscribeNotification(SiosSubscription subscription);

/// Non-zero when the scheduler supervises the duration of its cycles.
int32_t siosCheckCycleTimeOn(void);

// Output images are written under this mutex, so that no value leaves half changed. Its holder must not wait.

void siosTakeDataTypeMutex(void);
void siosReleaseDataTypeMutex(void);

#ifdef __cplusplus
}
#endif
