/*
 * Maps each sprite file to one texture, decoding either in get() or on a worker. prefetch() fills
 * a batch, startDecoding() hands it to a thread, and get() waits for it and uploads. Workers touch
 * only their batch's jobs; the entries, the pending count and all GL work stay with the calling
 * thread.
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

bool GlTextureCache::needs(Entry& e, int width, int height) {
    // Made without a texture means decoding failed, so it is not tried again.
    if (e.made && (!e.texture || e.texture->covers(width, height))) return false;
    const bool any = width <= 0 || height <= 0 || (e.made && e.fitWidth == 0);
    // Each side grows on its own: 64 × 32 followed by 32 × 64 asks for 64 × 64, which serves both.
    // Zero means keep every level.
    e.fitWidth = any ? 0 : std::max(e.fitWidth, width);
    e.fitHeight = any ? 0 : std::max(e.fitHeight, height);
    return true;
}

void GlTextureCache::decode(Job& job) {
    job.result.ok = decodePngLevels(*job.png, job.what, job.result.error, job.result.levels,
                                    job.fitWidth, job.fitHeight);
    job.png.reset();
}

GlTextureCache::Entry& GlTextureCache::entryFor(const Sprite& sprite) {
    Entry& e = textures_[sprite.file];
    // Compares the pointers, not the bytes. A new entry holds null and so takes this path too.
    if (e.png != sprite.png) {
        if (e.batch) {
            // Its decode is for the old bytes: let it finish unread.
            --pending_;
            e.batch.reset();
        }
        e = Entry{};
        e.png = sprite.png;
    }
    return e;
}

GlTextureCache::Job GlTextureCache::jobFor(const Sprite& sprite, const Entry& e) {
    Job job;
    job.png = sprite.png;
    job.what = sprite.file;
    job.fitWidth = e.fitWidth;
    job.fitHeight = e.fitHeight;
    return job;
}

const GlTexture* GlTextureCache::get(const Sprite* sprite, int width, int height) {
    if (!sprite || sprite->file.empty() || !sprite->png) return nullptr;
    Entry& e = entryFor(*sprite);
    if (e.batch) {
        std::shared_ptr<Batch> batch = std::move(e.batch);
        Job& job = batch->jobs[e.job];
        // A valid future means the batch was started. The wait is for the whole batch, not just
        // this sprite's job.
        if (batch->done.valid())
            batch->done.wait();
        else
            decode(job);  // queued but never started: this frame forgot startDecoding()
        --pending_;
        finish(e, std::move(job.result));
    }
    // Checked again after a prefetched result: one queued at 32 × 32 may be too small for a draw
    // at 100 × 100, and is then decoded here at the wider fit.
    if (!needs(e, width, height)) return e.texture.get();
    Job job = jobFor(*sprite, e);
    decode(job);
    finish(e, std::move(job.result));
    return e.texture.get();
}

void GlTextureCache::prefetch(const Sprite* sprite, int width, int height) {
    if (!kThreads || !sprite || sprite->file.empty() || !sprite->png) return;
    Entry& e = entryFor(*sprite);
    // needs() widens the fit that jobFor() copies, so it must run first. A sprite already queued
    // keeps its first size; get() handles a larger one.
    if (e.batch || !needs(e, width, height)) return;
    if (!queued_) queued_ = std::make_shared<Batch>();
    queued_->jobs.push_back(jobFor(*sprite, e));
    e.batch = queued_;
    // An index, since adding jobs can move the vector's elements.
    e.job = queued_->jobs.size() - 1;
    ++pending_;
}

void GlTextureCache::startDecoding() {
    if (!queued_) return;
    // Emptying queued_ makes the next prefetch open a new batch, so this vector does not grow
    // while the worker walks it.
    std::shared_ptr<Batch> batch = std::move(queued_);
    // Finished batches are dropped from the list; entries still hold theirs.
    started_.erase(std::remove_if(started_.begin(), started_.end(),
                                  [](const std::shared_ptr<Batch>& b) {
                                      return b->done.wait_for(std::chrono::seconds(0)) ==
                                             std::future_status::ready;
                                  }),
                   started_.end());
    try {
        // The worker holds a bare pointer to the jobs; started_ keeps the batch alive until its
        // future is ready. If async throws, `done` stays invalid.
        batch->done = std::async(std::launch::async, [jobs = &batch->jobs] {
                          for (Job& job : *jobs) decode(job);
                      }).share();
        started_.push_back(batch);
    } catch (const std::system_error&) {
        // No thread to be had: get() decodes each where it draws it.
    }
}

void GlTextureCache::finish(Entry& e, Decoded decoded) {
    // Set on failure too, which is what limits the warning to once per entry.
    e.made = true;
    if (!decoded.ok) {
        std::fprintf(stderr, "duohop: warning: sprite not drawn: %s\n", decoded.error.c_str());
        e.texture.reset();
        return;
    }
    auto tex = std::make_unique<GlTexture>();
    tex->upload(decoded.levels);
    // Deletes any earlier texture, so pointers get() returned for this entry before now are no
    // longer valid.
    e.texture = std::move(tex);
}

}  // namespace engine
