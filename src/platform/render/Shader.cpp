/*
 * Keeps process-wide tables of named shaders and property ids, and runs shader passes on the
 * processor. A material stores its values as pairs of id and value, so setters and getters must
 * take their ids from the same propertyToID. blit checks its arguments, creates the target, then
 * runs one pass over it, either in a single call or in bands of rows shared among pool threads.
 */
#include "platform/render/Shader.h"

#include <pthreadpool.h>
#include <sched.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "platform/engine/Error.h"

namespace render {

namespace {

// Nothing here removes an entry, so the raw shader pointers that materials hold stay valid until
// the table is destroyed at exit.
std::map<std::string, std::unique_ptr<Shader>, std::less<>>& shaders() {
  static std::map<std::string, std::unique_ptr<Shader>, std::less<>> all;
  return all;
}

template <class V>
void setProperty(std::vector<std::pair<int, V>>& values, int id, const V& value) {
  auto it = std::find_if(values.begin(), values.end(), [id](const auto& p) { return p.first == id; });
  if (it != values.end())
    it->second = value;
  else
    values.emplace_back(id, value);
}

template <class V>
V getProperty(const std::vector<std::pair<int, V>>& values, int id) {
  auto it = std::find_if(values.begin(), values.end(), [id](const auto& p) { return p.first == id; });
  // An id that was never set reads as V{}: zeros for a vector, the identity for a matrix.
  return it != values.end() ? it->second : V{};
}

// Draws are split into bands of rows that worker threads draw at the same time; a draw of fewer
// pixels than kThreadedPixels is quicker on the calling thread than waking the workers.
constexpr int kBandRows = 16;
// This is 65536, and blit compares with less-than: a 256 x 256 target is banded, one of 256 x 255
// is not.
constexpr std::size_t kThreadedPixels = 256 * 256;

// The processors this process may run on, not those of the machine: more workers than that only
// wait for each other.
std::size_t usableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

pthreadpool_t drawThreads() {
  // Created by the first banded blit and kept until exit. The lower bound also covers
  // hardware_concurrency returning 0.
  static const std::unique_ptr<pthreadpool, void (*)(pthreadpool_t)> pool(
      pthreadpool_create(std::clamp<std::size_t>(usableProcessors(), 1, 4)), pthreadpool_destroy);
  return pool.get();
}

struct BandedDraw {
  const ShaderPass& pass;
  const Texture& source;
  std::span<Color32> pixels;
  int width;
  int height;
  const Material& material;

  static void run(void* context, std::size_t band) {
    const auto& d = *static_cast<const BandedDraw*>(context);
    const int first = static_cast<int>(band) * kBandRows;
    // The last band may be short: 100 rows make 7 bands, and the one starting at row 96 has 4.
    const int rows = std::min(kBandRows, d.height - first);
    const auto offset = static_cast<std::size_t>(first) * static_cast<std::size_t>(d.width);
    // The span covers only this band, while width and height describe the whole target, so a pass
    // can work out positions from the first row.
    d.pass(d.source,
           PassTarget{d.pixels.subspan(offset, static_cast<std::size_t>(rows) * d.width), d.width, d.height, first},
           d.material);
  }
};

}  // namespace

const Shader& Shader::add(std::string name, std::vector<ShaderPass> passes) {
  auto& all = shaders();
  auto it = all.find(name);
  if (it != all.end()) {
    // Replacing the passes in place keeps the shader's address, so existing materials use the new
    // ones.
    it->second->m_passes = std::move(passes);
    return *it->second;
  }
  auto shader = std::make_unique<Shader>(name, std::move(passes));
  return *all.emplace(std::move(name), std::move(shader)).first->second;
}

const Shader* Shader::find(std::string_view name) {
  auto& all = shaders();
  auto it = all.find(name);
  return it == all.end() ? nullptr : it->second.get();
}

int Shader::propertyToID(std::string_view name) {
  static std::map<std::string, int, std::less<>> ids;
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  // Ids run 1, 2, 3 in order of first use, so 0 never names a property.
  const int id = static_cast<int>(ids.size()) + 1;
  ids.emplace(std::string(name), id);
  return id;
}

Material::Material(const Shader* shader) : m_shader(shader) {
  if (!shader) throw engine::EngineError("cannot make a material without a shader");
}

void Material::setMatrix(int id, const Matrix4x4& value) { setProperty(m_matrices, id, value); }
void Material::setVector(int id, Vec4 value) { setProperty(m_vectors, id, value); }
Matrix4x4 Material::getMatrix(int id) const { return getProperty(m_matrices, id); }
Vec4 Material::getVector(int id) const { return getProperty(m_vectors, id); }

void blit(const Texture& source, RenderTexture& target, const Material& material, int pass) {
  const Shader& shader = material.shader();
  if (pass < 0 || pass >= shader.passCount()) {
    throw engine::EngineError("shader \"" + shader.name() + "\" has no pass " + std::to_string(pass));
  }
  if (&source == &target) throw engine::EngineError("blit: a render target cannot be drawn into itself");
  if (source.gpuPixels().empty()) throw engine::EngineError("blit: the source render target is not created");
  target.create();
  if (target.m_gpu.size() < kThreadedPixels) {
    // One pass over the whole target: a pass that walks the source in its own order (a quarter
    // turn reads whole source rows) then reads it once, front to back.
    shader.pass(pass)(source, PassTarget{target.m_gpu, target.width(), target.height(), 0}, material);
    return;
  }
  // The workers get a pointer to this local, which works because the parallel call returns only
  // after the last band.
  BandedDraw draw{shader.pass(pass), source, target.m_gpu, target.width(), target.height(), material};
  const std::size_t bands = (static_cast<std::size_t>(target.height()) + kBandRows - 1) / kBandRows;
  pthreadpool_parallelize_1d(drawThreads(), BandedDraw::run, &draw, bands, PTHREADPOOL_FLAG_YIELD_WORKERS);
}

}  // namespace render
