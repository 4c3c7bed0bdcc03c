// The variable-size queries: a null buffer gives the size, a buffer of that
// size gets the content.
#include <string>
#include <vector>

#include "tests/camera_sim/sim_fixture.h"

namespace {

using DeviceQueries = SimTest;

// Takes a function pointer, so serial number and hardware version share the two-call pattern. The
// first call, with a null buffer, returns the length including the terminator. The buffer is
// prefilled with 'x', so the check on back() proves the second call wrote the terminator in the
// last slot. The result is the text up to that terminator.
std::string text_by_two_calls(int (*query)(uint32_t, int*, char*), uint32_t id) {
    int length = 0;
    EXPECT_EQ(query(id, &length, nullptr), 0);
    std::vector<char> text(static_cast<size_t>(length), 'x');
    EXPECT_EQ(query(id, &length, text.data()), 0);
    EXPECT_EQ(text.back(), '\0');
    return text.data();
}

// No InitSDK is called here: the version query works in the uninitialised state.
TEST_F(DeviceQueries, VersionIsReadableBeforeInit) {
    int length = 0;
    ASSERT_EQ(GetSDKVersion(&length, nullptr), 0);
    std::vector<char> text(static_cast<size_t>(length), 'x');
    ASSERT_EQ(GetSDKVersion(&length, text.data()), 0);
    EXPECT_EQ(std::string(text.data()), "QuorvaleSDK-sim 1.0.0");
    // The length counts the terminator: the 21 characters of the version text give 22.
    EXPECT_EQ(length, static_cast<int>(std::string(text.data()).size()) + 1);
}

// Ids are assigned 1, 2, 3 in list order whatever the device types. device_type echoes each list
// entry.
TEST_F(DeviceQueries, ListsDevicesWithIdsInListOrder) {
    qvsim::set_devices({1, 4, 8});
    ASSERT_EQ(InitSDK(), 0);
    int count = 0;
    ASSERT_EQ(FindDevice(&count, nullptr), 0);
    ASSERT_EQ(count, 3);
    std::vector<DeviceRecord> records(3);
    ASSERT_EQ(FindDevice(&count, records.data()), 0);
    ASSERT_EQ(count, 3);
    const int types[] = {1, 4, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].device_id, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(records[i].device_type, types[i]);
    }
}

// Serial numbers follow the device id, and hardware versions follow the device type (types 1 and
// 4).
TEST_F(DeviceQueries, SerialNumberAndHardwareVersion) {
    open_devices({1, 4});
    EXPECT_EQ(text_by_two_calls(GetDeviceSN, 1), "QV-SIM-0001");
    EXPECT_EQ(text_by_two_calls(GetDeviceSN, 2), "QV-SIM-0002");
    EXPECT_EQ(text_by_two_calls(GetDeviceHWVersion, 1), "HW-1.0");
    EXPECT_EQ(text_by_two_calls(GetDeviceHWVersion, 2), "HW-4.0");
}

// codes[k] lists, in order, the resolution codes offered for frame_types[k].
struct Offer {
    int device_type;
    std::vector<int> frame_types;
    std::vector<std::vector<int>> codes;  // per frame type, in order
};

TEST_F(DeviceQueries, FrameTypesAndResolutionCodesPerDeviceType) {
    const std::vector<Offer> table = {
        {1, {1, 2, 3, 4}, {{1, 2}, {1, 2}, {1, 2}, {2, 4}}},
        {2, {1, 2, 3, 4}, {{1, 2}, {1, 2}, {1, 2}, {2, 4}}},
        {3, {1, 2, 3}, {{1, 2}, {1, 2}, {1, 2}}},
        {4, {1, 2, 3}, {{1, 2}, {1, 2}, {1, 2}}},
        {5, {1, 2, 3}, {{1}, {1}, {1}}},
        {6, {1, 2, 3}, {{1, 2}, {1, 2}, {1, 2}}},
        {7, {1, 2, 3}, {{1, 2}, {1, 2}, {1, 2}}},
        {8, {1, 2, 3}, {{1, 2}, {1, 2}, {1, 2}}},
    };
    for (const Offer& offer : table) {
        SCOPED_TRACE(offer.device_type);
        // Reset before each row, so every device type opens alone as id 1.
        qvsim::reset();
        open_devices({offer.device_type});
        int count = 0;
        ASSERT_EQ(QueryDeviceSupportFrameType(1, &count, nullptr), 0);
        // Size query first, then a buffer of exactly that many entries. The capacity passed back
        // in equals the count, so the fill succeeds.
        std::vector<int> types(static_cast<size_t>(count));
        ASSERT_EQ(QueryDeviceSupportFrameType(1, &count, types.data()), 0);
        EXPECT_EQ(types, offer.frame_types);
        for (size_t k = 0; k < types.size(); ++k) {
            int n = 0;
            ASSERT_EQ(QueryDeviceSupportResolution(1, types[k], &n, nullptr), 0);
            std::vector<int> codes(static_cast<size_t>(n));
            ASSERT_EQ(QueryDeviceSupportResolution(1, types[k], &n, codes.data()), 0);
            EXPECT_EQ(codes, offer.codes[k]);
        }
    }
}

// Resolution code 2 gives the full-size intrinsics. Code 1 halves fx and cy, matching the 320 x
// 240 depth frames seen in the stream tests.
TEST_F(DeviceQueries, IntrinsicsFollowTheDepthResolution) {
    open_devices({1});
    IntrinsicsRecord record{};
    ASSERT_EQ(GetIntric(1, 2, &record), 0);
    EXPECT_FLOAT_EQ(record.fx, 506.426f);
    EXPECT_FLOAT_EQ(record.fy, 506.605f);
    EXPECT_FLOAT_EQ(record.cx, 323.018f);
    EXPECT_FLOAT_EQ(record.cy, 231.166f);

    ASSERT_EQ(SetFrameResolution(1, FRAME_TYPE_DEPTH, RESOLUTION_CODE_1), 0);
    ASSERT_EQ(GetIntric(1, 2, &record), 0);
    EXPECT_FLOAT_EQ(record.fx, 506.426f / 2);
    EXPECT_FLOAT_EQ(record.cy, 231.166f / 2);

    // New intrinsics apply to the full-size code. After switching back to code 2, fx reads 400
    // unscaled.
    qvsim::PinholeIntrinsics other;
    other.fx = 400.0f;
    qvsim::set_intrinsics(other);
    ASSERT_EQ(SetFrameResolution(1, FRAME_TYPE_DEPTH, RESOLUTION_CODE_2), 0);
    ASSERT_EQ(GetIntric(1, 2, &record), 0);
    EXPECT_FLOAT_EQ(record.fx, 400.0f);
}

TEST_F(DeviceQueries, SettingsKeepTheirValuesPerDevice) {
    // Two devices of the same type, to show each one keeps its own settings.
    open_devices({1, 1});
    int min = 0, max = 0, value = 0;
    ASSERT_EQ(GetIntegralTimeRange(1, 2, &min, &max), 0);
    EXPECT_EQ(min, 100);
    EXPECT_EQ(max, 1500);
    ASSERT_EQ(GetIntegralTime(1, &value), 0);
    EXPECT_EQ(value, 800);
    // 1500 is the inclusive top of the range, so the set succeeds. Device 2 keeps its default of
    // 800 meanwhile.
    ASSERT_EQ(SetIntegralTime(1, 1500), 0);
    ASSERT_EQ(GetIntegralTime(1, &value), 0);
    EXPECT_EQ(value, 1500);
    ASSERT_EQ(GetIntegralTime(2, &value), 0);
    EXPECT_EQ(value, 800);

    // Each row pairs a getter with its setter and the default state. The trail filter is the only
    // one that starts on.
    struct Switch {
        int (*get)(uint32_t, bool*);
        int (*set)(uint32_t, bool);
        bool initial;
    };
    const Switch switches[] = {{GetFilter, SetFilter, false},
                               {GetMirror, SetMirror, false},
                               {GetFlip, SetFlip, false},
                               {GetTrailFilter, SetTrailFilter, true}};
    for (const Switch& s : switches) {
        // The probe starts at the opposite of the default, so the expectation passes only if the
        // getter writes it.
        bool on = !s.initial;
        ASSERT_EQ(s.get(1, &on), 0);
        EXPECT_EQ(on, s.initial);
        ASSERT_EQ(s.set(1, !s.initial), 0);
        ASSERT_EQ(s.get(1, &on), 0);
        EXPECT_EQ(on, !s.initial);
        // The loop sets only device 1, so device 2 must still read every default.
        ASSERT_EQ(s.get(2, &on), 0);
        EXPECT_EQ(on, s.initial);
    }

    // Adding a filter type switches the plain filter on for device 2, which was off until now.
    ASSERT_EQ(AddFilter(2, FILTER_TYPE_4), 0);
    bool filter = false;
    ASSERT_EQ(GetFilter(2, &filter), 0);
    EXPECT_TRUE(filter);
}

}  // namespace
