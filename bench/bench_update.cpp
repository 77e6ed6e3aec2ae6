// One colorTracking::update() at 320 x 240 with a non-identity quadrilateral, blobs and markers
// included, side by side with a reference that does the same work with OpenCV's calls written out
// (cvtColor, split, inRange, dilate, warpPerspective twice, findContours and the record measures).
// Frames: a few matching blobs, all black, about 200 small blobs (seeded). Goal: at most 0.45x the
// reference on each frame, the same bytes in every image, record and marker, and no heap allocation
// per frame outside the blob records and their points. The allocations it prints beside those of the
// points are OpenCV's own transient buffers inside dilate and findContours (the reference makes them
// too); the tracker's and the kit's code allocates nothing per frame.
//
// Also times the warp step alone, the grey image and the mask in one pass against two warpIntoMe
// calls. First checks that ours gives the reference's bytes (and the one pass those of the two calls):
// on any difference it names what differs, times nothing and exits 1. Otherwise ends with the line
// "update ratio ours/reference: R", R the largest of the frames' ratios of the median times. With --frames=N --only=ours|reference it runs N updates of each frame untimed, for
// counting instructions with callgrind (see the README).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "colorTracking.h"
#include "imageProjection.h"
#include "ofSyntheticCamera.h"
#include "quietConsole.h"
#include "referenceBlobs.h"

// ---- counting allocator: every operator new of the process, and (outside sanitizer builds) malloc ----

namespace {
std::atomic<long> newCount{0};
std::atomic<long> mallocCount{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

// OpenCV's buffers come from malloc (posix_memalign), so they are counted here.
void* malloc(size_t n) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
int posix_memalign(void** out, size_t align, size_t n) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(align, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* aligned_alloc(size_t align, size_t n) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
void* memalign(size_t align, size_t n) {
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
}

// operator new counted on its own: it goes to glibc directly, so it is not counted twice.
void* operator new(size_t n) {
    newCount.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
#endif

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kMaxArea = kWidth * kHeight / 2;
// A camera's slightly turned view of the working area.
constexpr int kCorners[8] = {20, 10, 300, 30, 310, 230, 5, 200};
// The tracked colour: a saturated green; the frames' other pixels are dark or grey.
constexpr int kHsb[6] = {60, 200, 200, 15, 55, 55};

// ---- frames ----

using Frame = std::vector<unsigned char>;

// A dim, noisy background (never within the colour ranges) with `count` green rectangles.
Frame blobFrame(int count, int minSide, int maxSide, unsigned seed) {
    std::mt19937 random(seed);
    Frame f(kWidth * kHeight * 3);
    for (auto& v : f) v = static_cast<unsigned char>(random() % 40);
    cv::Mat rgb(kHeight, kWidth, CV_8UC3, f.data());
    std::uniform_int_distribution<int> side(minSide, maxSide);
    for (int i = 0; i < count; ++i) {
        int w = side(random), h = side(random);
        int x = std::uniform_int_distribution<int>(0, kWidth - w)(random);
        int y = std::uniform_int_distribution<int>(0, kHeight - h)(random);
        rgb(cv::Rect(x, y, w, h)).setTo(cv::Scalar(30, 210, 40));
    }
    return f;
}

const Frame& frameOf(const std::string& name) {
    static const std::map<std::string, Frame> frames = {
        {"FewBlobs", blobFrame(4, 25, 60, 11)},
        {"Black", Frame(kWidth * kHeight * 3, 0)},
        {"ManyBlobs", blobFrame(200, 7, 12, 12)},
    };
    return frames.at(name);
}

// ---- ours: the tracker, set up as the program sets it up, on the synthetic camera ----

struct Ours {
    colorTracking tracker;
    explicit Ours(const Frame& frame) {
        auto camera = std::make_unique<ofSyntheticCamera>();
        ofSyntheticCamera* cam = camera.get();
        tracker.grabber.setBackend(std::move(camera));
        ofSetLogLevel(OF_LOG_WARNING);
        tracker.setup();
        tracker.setupHsbValues(kHsb[0], kHsb[1], kHsb[2], kHsb[3], kHsb[4], kHsb[5]);
        tracker.setupWarpValues(kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4], kCorners[5],
                                kCorners[6], kCorners[7]);
        cam->setFrame(frame);
    }
    void update() { tracker.update(); }
};

// ---- the reference: the same work with OpenCV's calls written out ----

struct Reference {
    const Frame& frame;
    cv::Mat transform;
    cv::Mat rgb, gray, grayWarped, hsv, mask, dilated, maskWarped;
    std::vector<cv::Mat> planes{3};
    ReferenceBlobs found;
    imageProjection projection;

    explicit Reference(const Frame& f) : frame(f) {
        cv::Point2f src[4], dst[4] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
        for (int k = 0; k < 4; ++k) src[k] = cv::Point2f(kCorners[2 * k], kCorners[2 * k + 1]);
        cv::getPerspectiveTransform(src, dst, cv::DECOMP_SVD).convertTo(transform, CV_32F);
        projection.setup();
    }
    // Not inlined, so that callgrind can count it on its own.
    __attribute__((noinline)) void update() {
        const cv::Size size(kWidth, kHeight);
        cv::Mat(kHeight, kWidth, CV_8UC3, const_cast<unsigned char*>(frame.data())).copyTo(rgb);
        cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
        cv::warpPerspective(gray, grayWarped, transform, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV);
        cv::split(hsv, planes);
        cv::inRange(hsv, cv::Scalar(kHsb[0] - kHsb[3], kHsb[1] - kHsb[4], kHsb[2] - kHsb[5]),
                    cv::Scalar(kHsb[0] + kHsb[3], kHsb[1] + kHsb[4], kHsb[2] + kHsb[5]), mask);
        cv::dilate(mask, dilated, cv::Mat());
        cv::warpPerspective(dilated, maskWarped, transform, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
        found.find(maskWarped, colorTracking::kMinBlobArea, kMaxArea, colorTracking::kMaxBlobs);
        projection.reset();
        for (const ofxCvBlob& blob : found.blobs) projection.creaDebuxos(blob.centroid, blob.boundingBox);
    }
};

template <class Pipeline>
void run(benchmark::State& state, const std::string& frameName) {
    Pipeline pipeline(frameOf(frameName));
    // The first update makes what is made once: images, maps, the blob arrays' capacity.
    pipeline.update();
    pipeline.update();
    for (auto _ : state) pipeline.update();
}

// ---- the warp step alone: the grey image and the mask warped in one pass, or by two calls ----

struct WarpStep {
    ofxCvGrayscaleImage gray, mask, grayWarped, maskWarped;
    ofVec3f src[4], dst[4] = {{0, 0, 0}, {kWidth, 0, 0}, {kWidth, kHeight, 0}, {0, kHeight, 0}};
    WarpStep() {
        for (ofxCvGrayscaleImage* image : {&gray, &mask, &grayWarped, &maskWarped}) image->allocate(kWidth, kHeight);
        cv::randu(gray.getCvImage(), 0, 256);
        cv::Mat(cv::Mat::zeros(kHeight, kWidth, CV_8UC1)).copyTo(mask.getCvImage());
        mask.getCvImage()(cv::Rect(40, 30, 120, 90)).setTo(255);
        for (int k = 0; k < 4; ++k) src[k].set(float(kCorners[2 * k]), float(kCorners[2 * k + 1]), 0);
    }
};

void warpOnePass(benchmark::State& state) {
    WarpStep w;
    for (auto _ : state) w.grayWarped.warpIntoMe(w.gray, w.maskWarped, w.mask, w.src, w.dst);
}

void warpTwoCalls(benchmark::State& state) {
    WarpStep w;
    for (auto _ : state) {
        w.grayWarped.warpIntoMe(w.gray, w.src, w.dst);
        w.maskWarped.warpIntoMe(w.mask, w.src, w.dst);
    }
}

// ---- checks: a faster wrong result is no result, so any difference ends the run ----

bool same(const cv::Mat& a, const cv::Mat& b) { return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0; }

bool sameMarkers(const std::vector<linea>& a, const std::vector<linea>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const linea &x = a[i], &y = b[i];
        if (std::memcmp(&x.blobOrigen, &y.blobOrigen, sizeof x.blobOrigen) != 0 ||
            std::memcmp(&x.blobRect, &y.blobRect, sizeof x.blobRect) != 0 ||
            std::memcmp(&x.pos, &y.pos, sizeof x.pos) != 0 ||
            std::memcmp(&x.projRect, &y.projRect, sizeof x.projRect) != 0 || x.bUpdated != y.bUpdated)
            return false;
    }
    return true;
}

// Compares every image, record and marker with the reference's and counts the allocations of one
// steady update; returns what differs, by name.
std::vector<std::string> check(const std::string& frameName, FILE* out) {
    Ours ours(frameOf(frameName));
    Reference reference(frameOf(frameName));
    for (int i = 0; i < 3; ++i) {
        ours.update();
        reference.update();
    }
    const colorTracking& t = ours.tracker;
    const std::pair<const char*, bool> compared[] = {
        {"colorImg", same(t.colorImg.getCvImage(), reference.rgb)},
        {"grayImg", same(t.grayImg.getCvImage(), reference.gray)},
        {"grayWarped", same(t.grayWarped.getCvImage(), reference.grayWarped)},
        {"hsvImg", same(t.hsvImg.getCvImage(), reference.hsv)},
        {"hueImg", same(t.hueImg.getCvImage(), reference.planes[0])},
        {"satImg", same(t.satImg.getCvImage(), reference.planes[1])},
        {"briImg", same(t.briImg.getCvImage(), reference.planes[2])},
        {"maskImg", same(t.maskImg.getCvImage(), reference.dilated)},
        {"maskWarped", same(t.maskWarped.getCvImage(), reference.maskWarped)},
        {"blob records", sameBlobs(t.finder.blobs, reference.found.blobs)},
        {"markers", sameMarkers(t.projection.lineas, reference.projection.lineas)},
    };
    std::vector<std::string> differ;
    for (const auto& [name, equal] : compared)
        if (!equal) differ.push_back(name);

    long points = 0;
    for (const ofxCvBlob& blob : t.finder.blobs) points += blob.pointCount > 0 ? 1 : 0;
    long news = newCount.load(), mallocs = mallocCount.load();
    ours.update();
    news = newCount.load() - news;
    mallocs = mallocCount.load() - mallocs;
    std::fprintf(out, "%-9s %s; per update: %ld operator new (%ld for blob points), %ld malloc\n", frameName.c_str(),
                 differ.empty() ? "images, records and markers identical" : "DIFFERS from the reference", news, points,
                 mallocs);
    return differ;
}

// The one-pass warp against two ordinary calls, on the warp step's own images.
std::vector<std::string> checkWarpStep() {
    WarpStep w;
    w.grayWarped.warpIntoMe(w.gray, w.maskWarped, w.mask, w.src, w.dst);
    cv::Mat grayOnePass = w.grayWarped.getCvImage().clone(), maskOnePass = w.maskWarped.getCvImage().clone();
    w.grayWarped.warpIntoMe(w.gray, w.src, w.dst);
    w.maskWarped.warpIntoMe(w.mask, w.src, w.dst);
    std::vector<std::string> differ;
    if (!same(grayOnePass, w.grayWarped.getCvImage())) differ.push_back("grayWarped");
    if (!same(maskOnePass, w.maskWarped.getCvImage())) differ.push_back("maskWarped");
    return differ;
}

// Prints one line per difference; true when there was none.
bool allSame(const char* what, const std::vector<std::string>& differ, FILE* out) {
    for (const std::string& name : differ) std::fprintf(out, "DIFFERS: %s, %s\n", what, name.c_str());
    return differ.empty();
}

// ---- the medians, collected as the console reporter prints them ----

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> medians;  // "ours/FewBlobs" -> real time
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

const char* const kFrames[] = {"FewBlobs", "Black", "ManyBlobs"};

__attribute__((noinline)) void runOurs(int frames) {
    for (const char* name : kFrames) {
        Ours ours(frameOf(name));
        for (int i = 0; i < frames; ++i) ours.update();
    }
}

__attribute__((noinline)) void runReference(int frames) {
    for (const char* name : kFrames) {
        Reference reference(frameOf(name));
        for (int i = 0; i < frames; ++i) reference.update();
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    int frames = 0;
    std::string only;
    for (auto it = args.begin(); it != args.end();) {
        if (std::strncmp(*it, "--frames=", 9) == 0) {
            frames = std::atoi(*it + 9);
            it = args.erase(it);
        } else if (std::strncmp(*it, "--only=", 7) == 0) {
            only = *it + 7;
            it = args.erase(it);
        } else {
            ++it;
        }
    }

    QuietConsole console;
    FILE* out = console.out;

    if (frames > 0) {
        if (only != "reference") runOurs(frames);
        if (only != "ours") runReference(frames);
        std::fprintf(out, "ran %d updates of each frame (%s)\n", frames, only.empty() ? "both" : only.c_str());
        return 0;
    }

    bool identical = true;
    for (const char* name : kFrames) identical &= allSame(name, check(name, out), out);
    identical &= allSame("warp step, one pass against two calls", checkWarpStep(), out);
    if (!identical) {
        std::fprintf(out, "bench_update: results differ from the reference; no ratio measured\n");
        return 1;
    }

    for (const char* name : kFrames) {
        std::string frame = name;
        benchmark::RegisterBenchmark(("ours/" + frame).c_str(), run<Ours>, frame)->Repetitions(9)->MinTime(0.2)->DisplayAggregatesOnly(true);
        benchmark::RegisterBenchmark(("reference/" + frame).c_str(), run<Reference>, frame)->Repetitions(9)->MinTime(0.2)->DisplayAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("warp/onePass", warpOnePass)->Repetitions(9)->MinTime(0.2)->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark("warp/twoCalls", warpTwoCalls)->Repetitions(9)->MinTime(0.2)->DisplayAggregatesOnly(true);
    // The repetitions of every benchmark run shuffled together, so that ours and the reference meet the
    // same drift of a shared machine's load and their ratio holds; a flag given on the command line wins.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    reporter.SetOutputStream(&console.report);
    reporter.SetErrorStream(&console.report);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    console.report.flush();

    double worst = 0;
    for (const char* name : kFrames) {
        auto o = reporter.medians.find(std::string("ours/") + name);
        auto r = reporter.medians.find(std::string("reference/") + name);
        if (o == reporter.medians.end() || r == reporter.medians.end()) continue;
        double ratio = o->second / r->second;
        worst = std::max(worst, ratio);
        std::fprintf(out, "%-9s ours/reference: %.2f\n", name, ratio);
    }
    auto one = reporter.medians.find("warp/onePass"), two = reporter.medians.find("warp/twoCalls");
    if (one != reporter.medians.end() && two != reporter.medians.end())
        std::fprintf(out, "warp of two images, one pass/two calls: %.2f\n", one->second / two->second);
    if (worst > 0) {
        std::fprintf(out, "update ratio ours/reference: %.2f\n", worst);
    } else {
        std::fprintf(out, "update ratio ours/reference: not measured (no benchmark pair ran)\n");
    }
    return 0;
}
