// Running model bytes through the C API in tests, with the runtime's messages collected.
#pragma once
#include <gtest/gtest.h>
#include <tensorflow/lite/c/c_api.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace runtime_test {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened is a non-fatal failure, so the test goes on with empty bytes.
inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A model, its options and its interpreter; messages from the error reporter are kept.
class Loaded {
 public:
  // The model reads straight from the buffer it was created on, so the bytes are copied into a
  // member that lives as long as the model does.
  explicit Loaded(const Bytes& bytes, int threads = 2) : m_bytes(bytes) {
    m_model = TfLiteModelCreate(m_bytes.data(), m_bytes.size());
    m_options = TfLiteInterpreterOptionsCreate();
    TfLiteInterpreterOptionsSetNumThreads(m_options, threads);
    // Must precede the interpreter's creation, which takes the reporter from the options. The
    // reporter keeps a pointer to this object, one reason it cannot be copied. Model creation gets
    // no reporter, so its complaints are not collected.
    TfLiteInterpreterOptionsSetErrorReporter(m_options, &Loaded::collect, this);
    // Bytes refused as a model leave both pointers null; check them before using input(), output()
    // or run().
    if (m_model) m_interpreter = TfLiteInterpreterCreate(m_model, m_options);
  }
  ~Loaded() {
    TfLiteInterpreterDelete(m_interpreter);
    TfLiteInterpreterOptionsDelete(m_options);
    TfLiteModelDelete(m_model);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  TfLiteModel* model() const { return m_model; }
  TfLiteInterpreter* interpreter() const { return m_interpreter; }
  const std::string& messages() const { return m_messages; }

  TfLiteTensor* input(int i) const { return TfLiteInterpreterGetInputTensor(m_interpreter, i); }
  const TfLiteTensor* output(int i) const { return TfLiteInterpreterGetOutputTensor(m_interpreter, i); }

  // Copies the inputs in, runs, and returns every output's bytes.
  std::vector<Bytes> run(const std::vector<Bytes>& inputs) {
    // The caller must already have allocated the tensors through interpreter(). A failed copy is
    // recorded, but the invoke still follows.
    for (std::size_t i = 0; i < inputs.size(); ++i)
      EXPECT_EQ(TfLiteTensorCopyFromBuffer(input(static_cast<int>(i)), inputs[i].data(), inputs[i].size()), kTfLiteOk)
          << "input " << i;
    EXPECT_EQ(TfLiteInterpreterInvoke(m_interpreter), kTfLiteOk) << m_messages;
    std::vector<Bytes> outputs;
    for (int o = 0; o < TfLiteInterpreterGetOutputTensorCount(m_interpreter); ++o) {
      // Sizes are read after the invoke because a dynamic output has its size only then.
      Bytes bytes(TfLiteTensorByteSize(output(o)));
      EXPECT_EQ(TfLiteTensorCopyToBuffer(output(o), bytes.data(), bytes.size()), kTfLiteOk);
      outputs.push_back(std::move(bytes));
    }
    return outputs;
  }

 private:
  static void collect(void* self, const char* format, va_list args) {
    char line[1024];
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(line, sizeof line, format, args);
    static_cast<Loaded*>(self)->m_messages += std::string(line) + "\n";
  }

  Bytes m_bytes;
  TfLiteModel* m_model = nullptr;
  TfLiteInterpreterOptions* m_options = nullptr;
  TfLiteInterpreter* m_interpreter = nullptr;
  std::string m_messages;
};

// A scalar has no dimensions and gives an empty vector.
inline std::vector<std::int32_t> shapeOf(const TfLiteTensor* t) {
  std::vector<std::int32_t> shape;
  for (int d = 0; d < TfLiteTensorNumDims(t); ++d) shape.push_back(TfLiteTensorDim(t, d));
  return shape;
}

// Bytes beyond a whole number of T are dropped: 10 bytes read as float give 2 values.
template <class T>
std::vector<T> as(const Bytes& bytes) {
  std::vector<T> values(bytes.size() / sizeof(T));
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

template <class T>
Bytes bytesOf(const std::vector<T>& values) {
  Bytes bytes(values.size() * sizeof(T));
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

}  // namespace runtime_test
