/*
 * Keeps one texture per sprite file, decoded ahead on a worker thread where possible. prefetch()
 * reads the file and queues a job, startDecoding() hands the queued batch to a thread, and get()
 * waits for the result and uploads it. Workers touch only their batch's jobs and make no GL calls;
 * uploads happen inside get(), which therefore needs the GL context. What was not prefetched, or
 * needs a larger size, is read and decoded in get() itself.
 */
#include "platform/render/gl/GlTextureCache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace engine {

namespace {
// A browser build without threads decodes where it draws.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

GlTextureCache::~GlTextureCache() {
    waitForDecoding();
}

void GlTextureCache::waitForDecoding() {
    // A worker writes only into its batch, but the batch's results are read from entries.
    for (const auto& b : started_)
        if (b->done.valid()) b->done.wait();
    started_.clear();
}

void GlTextureCache::setReader(const std::shared_ptr<const AssetReader>& reader) {
    if (reader == reader_) return;
    waitForDecoding();
    reader_ = reader;
    textures_.clear();
    queued_.reset();
    pending_ = 0;
}

bool GlTextureCache::needs(Entry& e, int width, int height) {
    // A file that failed counts as made without a texture, so it is not tried again each frame,
    // only after the reader changes.
    if (e.made && (!e.texture || e.texture->covers(width, height))) return false;
    const bool any = width <= 0 || height <= 0 || (e.made && e.fitWidth == 0);
    // Each side only grows: a fit of 64 × 32 asked for 100 × 20 becomes 100 × 32, so two users of
    // different shapes do not force decoding back and forth. A fit of 0 means any size.
    e.fitWidth = any ? 0 : std::max(e.fitWidth, width);
    e.fitHeight = any ? 0 : std::max(e.fitHeight, height);
    return true;
}

void GlTextureCache::decode(Job& job) {
    job.result.ok = decodePngLevels(job.png, job.what, job.result.error, job.result.levels,
                                    job.fitWidth, job.fitHeight);
    // The batch can live on until its last entry is collected, so the PNG bytes are freed now.
    job.png = {};
}

const GlTexture* GlTextureCache::get(const Sprite* sprite, int width, int height) {
    if (!sprite || sprite->file.empty() || !reader_) return nullptr;
    const std::string& file = sprite->file;
    Entry& e = textures_[file];
    if (e.batch) {
        std::shared_ptr<Batch> batch = std::move(e.batch);
        Job& job = batch->jobs[e.job];
        // The jobs of a batch share one future, so this waits for all of them, not just this file.
        if (batch->done.valid())
            batch->done.wait();
        else
            decode(job);  // queued but never started: this frame forgot startDecoding()
        --pending_;
        finish(e, std::move(job.result));
    }
    // The prefetch may have been for a smaller size than is drawn now; the file is then read and
    // decoded again below.
    if (!needs(e, width, height)) return e.texture.get();
    Job job;
    if (reader_->read(file, job.png, job.result.error)) {
        job.what = reader_->locate(file);
        job.fitWidth = e.fitWidth;
        job.fitHeight = e.fitHeight;
        decode(job);
    }
    finish(e, std::move(job.result));
    return e.texture.get();
}

void GlTextureCache::prefetch(const Sprite* sprite, int width, int height) {
    if (!kThreads || !sprite || sprite->file.empty() || !reader_) return;
    const std::string& file = sprite->file;
    auto found = textures_.find(file);
    // Kept outside the map until the read succeeds, so a failed prefetch of a new file adds no
    // entry.
    Entry fresh;
    Entry& e = found != textures_.end() ? found->second : fresh;
    if (e.batch || !needs(e, width, height)) return;
    Job job;
    if (!reader_->read(file, job.png, job.result.error)) return;  // get() reads it and says why
    job.what = reader_->locate(file);
    job.fitWidth = e.fitWidth;
    job.fitHeight = e.fitHeight;
    if (!queued_) queued_ = std::make_shared<Batch>();
    queued_->jobs.push_back(std::move(job));
    Entry& kept =
        found != textures_.end() ? e : textures_.emplace(file, std::move(fresh)).first->second;
    kept.batch = queued_;
    kept.job = queued_->jobs.size() - 1;
    ++pending_;
}

void GlTextureCache::startDecoding() {
    if (!queued_) return;
    std::shared_ptr<Batch> batch = std::move(queued_);
    // Finished batches are dropped from the list; entries still hold theirs.
    started_.erase(std::remove_if(started_.begin(), started_.end(),
                                  [](const std::shared_ptr<Batch>& b) {
                                      return b->done.wait_for(std::chrono::seconds(0)) ==
                                             std::future_status::ready;
                                  }),
                   started_.end());
    try {
        // The thread holds a bare pointer to the jobs; the batch outlives it because started_
        // keeps the batch until its future is ready.
        batch->done = std::async(std::launch::async, [jobs = &batch->jobs] {
                          for (Job& job : *jobs) decode(job);
                      }).share();
        started_.push_back(batch);
    } catch (const std::system_error&) {
        // No thread to be had: get() decodes each where it draws it.
    }
}

void GlTextureCache::finish(Entry& e, Decoded decoded) {
    e.made = true;
    if (!decoded.ok) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", decoded.error.c_str());
        e.texture.reset();
        return;
    }
    // Replacing the texture destroys the old one, so a pointer from an earlier get() of this file
    // must not be used after a larger size is made.
    auto tex = std::make_unique<GlTexture>();
    tex->upload(decoded.levels);
    e.texture = std::move(tex);
}

}  // namespace engine
