// The marker set and its marker: mapping into projection space, creation, moves, resets, the clear key,
// the console message, the inside test, copies.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "imageProjection.h"
#include "linea.h"

namespace {
constexpr char kMessage[] = "hai un blob dentro desta linea";

struct Blob {
    ofVec3f centroid;
    ofRectangle box;
};

// One step of the tracker: a frame (reset, then each blob in order) or a key.
struct Step {
    std::vector<Blob> blobs;
    int key = 0;
};

Step frame(std::vector<Blob> blobs) { return Step{std::move(blobs), 0}; }
Step key(int code) { return Step{{}, code}; }

// Runs the steps on a set that was just set up; returns what they wrote to standard output.
std::string run(imageProjection& set, const std::vector<Step>& steps) {
    testing::internal::CaptureStdout();
    for (const Step& step : steps) {
        if (step.key != 0) {
            set.keyPressed(step.key);
            continue;
        }
        set.reset();
        for (const Blob& blob : step.blobs) set.creaDebuxos(blob.centroid, blob.box);
    }
    return testing::internal::GetCapturedStdout();
}

std::string repeated(int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += kMessage;
    return text;
}

// The first blob of the examples: centroid (100, 60), box (80, 40, 40, 40).
const Blob kFirst{{100, 60, 0}, {80, 40, 40, 40}};
const Blob kInsideFirst{{110, 70, 0}, {105, 65, 10, 10}};
const Blob kInsideSecond{{108, 68, 0}, {106, 66, 4, 4}};
const Blob kOutsideFirst{{200, 60, 0}, {190, 50, 20, 20}};
const Blob kOnEdgeOfFirst{{120, 60, 0}, {115, 55, 10, 10}};
}  // namespace

TEST(MarkerSet_Setup, StartsEmptyWithTheProjectionOffset) {
    imageProjection set;
    set.setup();
    EXPECT_EQ(set.xOffset, 1024);
    EXPECT_EQ(set.lineaCount, 0);
    EXPECT_TRUE(set.lineas.empty());
}

struct MappingCase {
    const char* name;
    ofRectangle box;
    ofRectangle mapped;
};
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class MarkerSet_Mapping : public ::testing::TestWithParam<MappingCase> {};

// Both axes scale by 3.2 without clamping and without the x offset.
TEST_P(MarkerSet_Mapping, BoxScalesIntoProjectionSpace) {
    imageProjection set;
    set.setup();
    EXPECT_EQ(set.reubicarRectangulo(GetParam().box), GetParam().mapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkerSet_Mapping,
                         ::testing::Values(MappingCase{"WholeCamera", {0, 0, 320, 240}, {0, 0, 1024, 768}},
                                           MappingCase{"OutsideUnclamped", {-10, 250, 20, 10}, {-32, 800, 64, 32}},
                                           MappingCase{"Blob", {80, 40, 40, 40}, {256, 128, 128, 128}}),
                         [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

struct CreateCase {
    const char* name;
    Blob blob;
    ofVec3f pos;
    ofRectangle projRect;
};
void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

class MarkerSet_Create : public ::testing::TestWithParam<CreateCase> {};

// The first blob in an empty set creates the marker at its place, silently.
TEST_P(MarkerSet_Create, FirstBlobPlacesTheMarker) {
    const CreateCase& c = GetParam();
    imageProjection set;
    set.setup();
    EXPECT_EQ(run(set, {frame({c.blob})}), "");
    ASSERT_EQ(set.lineaCount, 1);
    ASSERT_EQ(set.lineas.size(), 1u);
    const linea& marker = set.lineas[0];
    EXPECT_EQ(marker.pos, c.pos);
    EXPECT_EQ(marker.projRect, c.projRect);
    EXPECT_EQ(marker.blobOrigen, c.blob.centroid);
    EXPECT_EQ(marker.blobRect, c.blob.box);
    EXPECT_TRUE(marker.bUpdated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerSet_Create,
    ::testing::Values(CreateCase{"Centre", kFirst, {1344, 192, 0}, {256, 128, 128, 128}},
                      // The second mark, 192 to the left, falls at x 992, inside the window's first 1024 pixels.
                      CreateCase{"NearLeftEdge", {{50, 30, 0}, {20, 10, 60, 45}}, {1184, 96, 0}, {64, 32, 192, 144}},
                      // The position's z is 0 whatever the centroid's; the marker keeps the centroid as given.
                      CreateCase{"CentroidWithDepth", {{100, 60, 7}, {80, 40, 40, 40}}, {1344, 192, 0},
                                 {256, 128, 128, 128}}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    // The marker expected at the end (none when absent), its flag, and the console output.
    bool hasMarker;
    Blob at;
    bool updated;
    std::string console;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class MarkerSet_Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(MarkerSet_Sequence, EndsWithTheExpectedMarker) {
    const SequenceCase& c = GetParam();
    imageProjection set;
    set.setup();
    EXPECT_EQ(run(set, c.steps), c.console);
    ASSERT_EQ(set.lineaCount, c.hasMarker ? 1 : 0);
    ASSERT_EQ(set.lineas.size(), static_cast<size_t>(set.lineaCount));
    if (!c.hasMarker) return;
    const linea& marker = set.lineas[0];
    EXPECT_EQ(marker.blobOrigen, c.at.centroid);
    EXPECT_EQ(marker.blobRect, c.at.box);
    EXPECT_EQ(marker.pos, ofVec3f(c.at.centroid.x / 320 * 1024 + 1024, c.at.centroid.y / 240 * 768, 0));
    EXPECT_EQ(marker.projRect, set.reubicarRectangulo(c.at.box));
    EXPECT_EQ(marker.bUpdated, c.updated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerSet_Sequence,
    ::testing::Values(
        // In the frame that creates the marker, later blobs are tested against the creating blob's box.
        SequenceCase{"SecondBlobInsideMovesIt", {frame({kFirst, kInsideFirst})}, true, kInsideFirst, true,
                     repeated(1)},
        SequenceCase{"SecondBlobOutsideIsIgnored", {frame({kFirst, kOutsideFirst})}, true, kFirst, true, ""},
        SequenceCase{"CentroidOnEdgeIsOutside", {frame({kFirst, kOnEdgeOfFirst})}, true, kFirst, true, ""},
        // Each move replaces the box that the next blob is tested against; messages run together.
        SequenceCase{"SeveralMatchesWriteOnceEach",
                     {frame({kFirst, kInsideFirst, kInsideSecond, kOutsideFirst})}, true, kInsideSecond, true,
                     repeated(2)},
        SequenceCase{"RefreshedAcrossFrames", {frame({kFirst}), frame({kInsideFirst})}, true, kInsideFirst, true,
                     repeated(1)},
        // A frame without blobs leaves the marker stale, still there to be drawn.
        SequenceCase{"FrameWithoutBlobsLeavesItStale", {frame({kFirst}), frame({})}, true, kFirst, false, ""},
        SequenceCase{"SecondFrameWithoutBlobsRemovesIt", {frame({kFirst}), frame({}), frame({})}, false, {}, false,
                     ""},
        // A blob outside the marker creates nothing while the set holds the marker.
        SequenceCase{"OutsideBlobNeitherMovesNorCreates", {frame({kFirst}), frame({kOutsideFirst})}, true, kFirst,
                     false, ""},
        SequenceCase{"UnrefreshedMarkerMakesWayForTheLargestBlob",
                     {frame({kFirst}), frame({kOutsideFirst}), frame({kOutsideFirst})}, true, kOutsideFirst, true,
                     ""},
        // The stale marker is gone before the next frame's blobs arrive: the first of them creates anew.
        SequenceCase{"StaleMarkerIsRemovedBeforeTheBlobs", {frame({kFirst}), frame({}), frame({kInsideFirst})}, true,
                     kInsideFirst, true, ""},
        SequenceCase{"ClearKeyEmptiesTheSet", {frame({kFirst}), key('u')}, false, {}, false, ""},
        SequenceCase{"ClearKeyOnEmptySet", {key('u')}, false, {}, false, ""},
        SequenceCase{"UpperCaseKeyChangesNothing", {frame({kFirst}), key('U'), key('p'), key(256 + 'u')}, true,
                     kFirst, true, ""},
        // With blobs present, the clear key moves the marker to the largest blob of the next frame.
        SequenceCase{"ClearKeyThenLargestBlobCreates", {frame({kFirst}), key('u'), frame({kOutsideFirst, kFirst})},
                     true, kOutsideFirst, true, ""}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

struct InsideCase {
    const char* name;
    ofVec3f point;
    bool inside;
};
void PrintTo(const InsideCase& c, std::ostream* os) { *os << c.name; }

class Marker_Inside : public ::testing::TestWithParam<InsideCase> {};

// Strict on all four sides of the blob box (80, 40, 40, 40); z plays no part.
TEST_P(Marker_Inside, StrictOnEverySide) {
    linea marker;
    marker.setBlobOrigen({100, 60, 0}, {80, 40, 40, 40});
    EXPECT_EQ(marker.isInsideMe(GetParam().point), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, Marker_Inside,
                         ::testing::Values(InsideCase{"Centre", {100, 60, 0}, true},
                                           InsideCase{"CentreWithDepth", {100, 60, -9}, true},
                                           InsideCase{"JustInsideLeft", {80.001f, 60, 0}, true},
                                           InsideCase{"LeftEdge", {80, 60, 0}, false},
                                           InsideCase{"RightEdge", {120, 60, 0}, false},
                                           InsideCase{"TopEdge", {100, 40, 0}, false},
                                           InsideCase{"BottomEdge", {100, 80, 0}, false},
                                           InsideCase{"NotANumber", {NAN, 60, 0}, false}),
                         [](const ::testing::TestParamInfo<InsideCase>& info) { return info.param.name; });

TEST(Marker_Inside, FreshMarkerHoldsNoPoint) {
    linea marker;
    EXPECT_EQ(marker.blobRect, ofRectangle(0, 0, 0, 0));
    EXPECT_EQ(marker.pos, ofVec3f(0, 0, 0));
    EXPECT_FALSE(marker.isInsideMe({0, 0, 0}));
    EXPECT_FALSE(marker.isInsideMe({-1e-3f, 1e-3f, 0}));
}

// The set stores and removes markers by copy and assignment: every field carries over, the flag too.
TEST(Marker_Copy, CopyAndAssignmentKeepEveryField) {
    for (bool flag : {true, false}) {
        linea source;
        source.setBlobOrigen({1, 2, 3}, {4, 5, 6, 7});
        source.set({8, 9, 0}, {10, 11, 12, 13});
        source.setUpdated(flag);
        linea copied(source);
        linea assigned;
        assigned.setUpdated(!flag);
        assigned = source;
        for (const linea* marker : {&copied, &assigned}) {
            EXPECT_EQ(marker->blobOrigen, ofVec3f(1, 2, 3));
            EXPECT_EQ(marker->blobRect, ofRectangle(4, 5, 6, 7));
            EXPECT_EQ(marker->pos, ofVec3f(8, 9, 0));
            EXPECT_EQ(marker->projRect, ofRectangle(10, 11, 12, 13));
            EXPECT_EQ(marker->bUpdated, flag);
        }
    }
}
