#include "training/TrainDetector.h"

#include <torch/torch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/render/Png.h"

namespace wreckroom::training {
namespace {

namespace F = torch::nn::functional;
using modelwriter::SsdDescription;

// The writer's SAME padding. A stride-1 layer pads evenly (the convolution does that itself); a
// stride-2 layer pads the extra row and column after, not before.
torch::Tensor padSame(const torch::Tensor& x, int kernel, int stride) {
  if (stride == 1) return x;
  const auto pads = [&](std::int64_t in) {
    const std::int64_t out = (in + stride - 1) / stride;
    const std::int64_t total = std::max<std::int64_t>((out - 1) * stride + kernel - in, 0);
    return std::pair{total / 2, total - total / 2};
  };
  const auto [top, bottom] = pads(x.size(2));
  const auto [left, right] = pads(x.size(3));
  if (top == 0 && bottom == 0 && left == 0 && right == 0) return x;
  return torch::constant_pad_nd(x, {left, right, top, bottom}).contiguous(torch::MemoryFormat::ChannelsLast);
}

// A convolution with batch norm and ReLU6; exported as one convolution with a bias.
struct ConvBnImpl : torch::nn::Module {
  ConvBnImpl(int in, int out, int kernel, int stride, bool depthwise)
      : kernel(kernel),
        stride(stride),
        depthwise(depthwise),
        conv(register_module("conv", torch::nn::Conv2d(torch::nn::Conv2dOptions(in, out, kernel)
                                                           .stride(stride)
                                                           .padding(stride == 1 ? kernel / 2 : 0)
                                                           .bias(false)
                                                           .groups(depthwise ? in : 1)))),
        norm(register_module("norm", torch::nn::BatchNorm2d(torch::nn::BatchNorm2dOptions(out).momentum(0.03)))) {}

  torch::Tensor forward(const torch::Tensor& x) {
    return torch::clamp(norm->forward(conv->forward(padSame(x, kernel, stride))), 0, 6);
  }

  // Filter [out, h, w, in] (depthwise [1, h, w, channels]) and bias, batch norm folded in.
  void exportTo(const std::string& name, WeightsByName& weights) {
    torch::NoGradGuard noGrad;
    const torch::Tensor scale = norm->weight / torch::sqrt(norm->running_var + norm->options.eps());
    const torch::Tensor filter = conv->weight * scale.view({-1, 1, 1, 1});
    const torch::Tensor bias = norm->bias - norm->running_mean * scale;
    const torch::Tensor layout = depthwise ? filter.permute({1, 2, 3, 0}) : filter.permute({0, 2, 3, 1});
    weights[name + "/weights"] = values(layout);
    weights[name + "/bias"] = values(bias);
  }

  static std::vector<float> values(const torch::Tensor& t) {
    const torch::Tensor c = t.contiguous().to(torch::kFloat32);
    return {c.data_ptr<float>(), c.data_ptr<float>() + c.numel()};
  }

  int kernel, stride;
  bool depthwise;
  torch::nn::Conv2d conv;
  torch::nn::BatchNorm2d norm;
};
TORCH_MODULE(ConvBn);

// A 1 × 1 head over one grid: `depth` values for each of `anchors` boxes per cell.
struct HeadImpl : torch::nn::Module {
  HeadImpl(int in, int anchors, int depth, float bias)
      : anchors(anchors),
        depth(depth),
        conv(register_module("conv", torch::nn::Conv2d(torch::nn::Conv2dOptions(in, anchors * depth, 1)))) {
    torch::NoGradGuard noGrad;
    torch::nn::init::normal_(conv->weight, 0, 0.01);
    torch::nn::init::constant_(conv->bias, bias);
  }

  // [batch, cells × anchors, depth], cells row by row, as the file's reshape orders them.
  torch::Tensor forward(const torch::Tensor& x) {
    return conv->forward(x).permute({0, 2, 3, 1}).reshape({x.size(0), -1, depth});
  }

  int anchors, depth;
  torch::nn::Conv2d conv;
};
TORCH_MODULE(Head);

// A car is rare among the anchors: its logit starts where 1 in 100 would be cars.
const float kCarPrior = -std::log((1 - 0.01f) / 0.01f);

struct DetectorImpl : torch::nn::Module {
  explicit DetectorImpl(const SsdDescription& d) : shape(d) {
    stem = register_module("stem", ConvBn(3, d.stemChannels, 3, 2, false));
    int channels = d.stemChannels;
    std::vector<int> gridChannels;
    for (std::size_t b = 0; b < d.blocks.size(); ++b) {
      const std::string name = "block" + std::to_string(b);
      depthwise.push_back(
          register_module(name + "_depthwise", ConvBn(channels, channels, 3, d.blocks[b].stride, true)));
      pointwise.push_back(register_module(name + "_pointwise", ConvBn(channels, d.blocks[b].channels, 1, 1, false)));
      channels = d.blocks[b].channels;
      if (std::find(d.gridBlocks.begin(), d.gridBlocks.end(), static_cast<int>(b)) != d.gridBlocks.end())
        gridChannels.push_back(channels);
    }
    for (std::size_t e = 0; e < d.extraChannels.size(); ++e) {
      const int out = d.extraChannels[e];
      const std::string name = "extra" + std::to_string(e);
      reduce.push_back(register_module(name + "_reduce", ConvBn(channels, out / 2, 1, 1, false)));
      expand.push_back(register_module(name + "_expand", ConvBn(out / 2, out, 3, 2, false)));
      channels = out;
      gridChannels.push_back(channels);
    }
    for (std::size_t g = 0; g < gridChannels.size(); ++g) {
      const int anchors = g == 0 ? d.firstGridAnchors : 6;
      const std::string name = "grid" + std::to_string(g);
      boxHeads.push_back(register_module(name + "_boxes", Head(gridChannels[g], anchors, 4, 0)));
      classHeads.push_back(register_module(name + "_classes", Head(gridChannels[g], anchors, 1, kCarPrior)));
    }
  }

  // Box encodings [batch, anchors, 4] and car logits [batch, anchors].
  std::pair<torch::Tensor, torch::Tensor> forward(torch::Tensor x) {
    std::vector<torch::Tensor> grids;
    x = stem->forward(x);
    for (std::size_t b = 0; b < depthwise.size(); ++b) {
      x = pointwise[b]->forward(depthwise[b]->forward(x));
      if (std::find(shape.gridBlocks.begin(), shape.gridBlocks.end(), static_cast<int>(b)) != shape.gridBlocks.end())
        grids.push_back(x);
    }
    for (std::size_t e = 0; e < reduce.size(); ++e) grids.push_back(x = expand[e]->forward(reduce[e]->forward(x)));
    std::vector<torch::Tensor> boxes, logits;
    for (std::size_t g = 0; g < grids.size(); ++g) {
      boxes.push_back(boxHeads[g]->forward(grids[g]));
      logits.push_back(classHeads[g]->forward(grids[g]));
    }
    return {torch::cat(boxes, 1), torch::cat(logits, 1).squeeze(2)};
  }

  // `scoreOffset` is added to the car's logit (and taken from the background's).
  WeightsByName exportWeights(float scoreOffset) {
    WeightsByName w;
    stem->exportTo("stem", w);
    for (std::size_t b = 0; b < depthwise.size(); ++b) {
      depthwise[b]->exportTo("block" + std::to_string(b) + "/depthwise", w);
      pointwise[b]->exportTo("block" + std::to_string(b) + "/pointwise", w);
    }
    for (std::size_t e = 0; e < reduce.size(); ++e) {
      reduce[e]->exportTo("extra" + std::to_string(e) + "/reduce", w);
      expand[e]->exportTo("extra" + std::to_string(e) + "/expand", w);
    }
    torch::NoGradGuard noGrad;
    for (std::size_t g = 0; g < boxHeads.size(); ++g) {
      const std::string name = "grid" + std::to_string(g);
      w[name + "/boxes/weights"] = ConvBnImpl::values(boxHeads[g]->conv->weight.permute({0, 2, 3, 1}));
      w[name + "/boxes/bias"] = ConvBnImpl::values(boxHeads[g]->conv->bias);
      // Per anchor the file has the background's column, then the car's.
      const torch::Tensor car = classHeads[g]->conv->weight.permute({0, 2, 3, 1});
      w[name + "/classes/weights"] = ConvBnImpl::values(torch::stack({-car, car}, 1).flatten(0, 1));
      const torch::Tensor carBias = classHeads[g]->conv->bias + scoreOffset;
      w[name + "/classes/bias"] = ConvBnImpl::values(torch::stack({-carBias, carBias}, 1).flatten());
    }
    return w;
  }

  SsdDescription shape;
  ConvBn stem{nullptr};
  std::vector<ConvBn> depthwise, pointwise, reduce, expand;
  std::vector<Head> boxHeads, classHeads;
};
TORCH_MODULE(Detector);

struct Batch {
  torch::Tensor pictures;  // [batch, 3, size, size], (byte − 128) / 128 as the model's input stands for
  torch::Tensor cars;      // [batch, 4]: ymin, xmin, ymax, xmax in parts of the side
  torch::Tensor hasCar;    // [batch] bool
  torch::Tensor ignores;   // [batch, 4]
  torch::Tensor hasIgnore;
};

// Makes the batch's samples on `threads` threads; each sample's randomness comes from its own
// seed, so the batch does not depend on how the work is shared.
Batch makeBatch(const std::vector<TruthFrame>& frames, const std::vector<std::size_t>& picks, int size,
                const Augmentation& augmentation, unsigned seed, int threads) {
  const auto count = static_cast<std::int64_t>(picks.size());
  Batch batch{torch::empty({count, size, size, 3}, torch::kUInt8), torch::zeros({count, 4}),
              torch::zeros({count}, torch::kBool), torch::zeros({count, 4}), torch::zeros({count}, torch::kBool)};
  const auto put = [](torch::Tensor& t, std::int64_t i, const Box& b) {
    t[i] = torch::tensor({b.top, b.left, b.bottom, b.right});
  };
  std::vector<Sample> samples(picks.size());
  std::vector<std::future<void>> work;
  const std::size_t workers = static_cast<std::size_t>(std::clamp(threads, 1, static_cast<int>(picks.size())));
  for (std::size_t w = 0; w < workers; ++w)
    work.push_back(std::async(std::launch::async, [&, w] {
      for (std::size_t i = w; i < picks.size(); i += workers) {
        const TruthFrame& frame = frames[picks[i]];
        const std::unique_ptr<render::Texture2D> picture = render::loadPng(frame.picture);
        std::seed_seq sampleSeed{seed, static_cast<unsigned>(i)};
        std::mt19937 random(sampleSeed);
        samples[i] = makeSample(frame, *picture, size, augmentation, random);
      }
    }));
  for (std::future<void>& f : work) f.get();
  for (std::int64_t i = 0; i < count; ++i) {
    const Sample& s = samples[static_cast<std::size_t>(i)];
    std::memcpy(batch.pictures[i].data_ptr<std::uint8_t>(), s.pixels.data(), s.pixels.size());
    if (s.car) put(batch.cars, i, *s.car), batch.hasCar[i] = true;
    if (s.ignore) put(batch.ignores, i, *s.ignore), batch.hasIgnore[i] = true;
  }
  batch.pictures = ((batch.pictures.permute({0, 3, 1, 2}).to(torch::kFloat32) - 128) / 128)
                       .contiguous(torch::MemoryFormat::ChannelsLast);
  return batch;
}

// IoU of every box [batch, 4] (ymin, xmin, ymax, xmax) with every anchor [anchors, 4] of the
// same form: [batch, anchors].
torch::Tensor iou(const torch::Tensor& boxes, const torch::Tensor& anchors) {
  const torch::Tensor b = boxes.unsqueeze(1), a = anchors.unsqueeze(0);
  const torch::Tensor top = torch::maximum(b.select(2, 0), a.select(2, 0));
  const torch::Tensor left = torch::maximum(b.select(2, 1), a.select(2, 1));
  const torch::Tensor bottom = torch::minimum(b.select(2, 2), a.select(2, 2));
  const torch::Tensor right = torch::minimum(b.select(2, 3), a.select(2, 3));
  const torch::Tensor shared = (bottom - top).clamp_min(0) * (right - left).clamp_min(0);
  const auto area = [](const torch::Tensor& t) {
    return (t.select(2, 2) - t.select(2, 0)) * (t.select(2, 3) - t.select(2, 1));
  };
  return shared / (area(b) + area(a) - shared).clamp_min(1e-9);
}

struct Losses {
  torch::Tensor box, cls;
};

constexpr float kMatchIoU = 0.5f;
// How many of a car's best-overlapping anchors set its own match threshold.
constexpr std::int64_t kThresholdCandidates = 9;

// Which anchors are each car's: [batch, anchors] bool. Most cars are small against the anchor
// grid's step, so few anchors or none reach IoU 0.5 and a fixed threshold leaves a car only its
// single best anchor, which changes from frame to frame. Each car therefore also takes the anchors
// centred on it whose IoU reaches the mean plus the spread of its best candidates' IoUs; an anchor
// at IoU 0.5 or more is always the car's, and so is its best one.
torch::Tensor matchedAnchors(const torch::Tensor& overlap, const torch::Tensor& cars, const torch::Tensor& hasCar,
                             const torch::Tensor& anchors) {
  const torch::Tensor best = std::get<0>(overlap.topk(std::min(kThresholdCandidates, overlap.size(1)), 1));
  const torch::Tensor threshold = (best.mean(1) + best.std(1)).unsqueeze(1);
  const torch::Tensor ay = anchors.select(1, 0).unsqueeze(0), ax = anchors.select(1, 1).unsqueeze(0);
  const torch::Tensor centred = (ay > cars.select(1, 0).unsqueeze(1)) & (ax > cars.select(1, 1).unsqueeze(1)) &
                                (ay < cars.select(1, 2).unsqueeze(1)) & (ax < cars.select(1, 3).unsqueeze(1));
  torch::Tensor positive = ((centred & (overlap >= threshold) & (overlap > 0)) | (overlap >= kMatchIoU)) & hasCar;
  positive.scatter_(1, overlap.argmax(1, true), hasCar);
  return positive;
}

// Anchors that are not the car's but overlap it by 0.4 or more, or overlap an ignored car, count
// neither way.
Losses multiboxLoss(const torch::Tensor& encodings, const torch::Tensor& logits, const Batch& batch,
                    const torch::Tensor& anchors /* [anchors, 4]: y, x, h, w */) {
  const torch::Tensor ay = anchors.select(1, 0), ax = anchors.select(1, 1), ah = anchors.select(1, 2),
                      aw = anchors.select(1, 3);
  const torch::Tensor corners = torch::stack({ay - ah / 2, ax - aw / 2, ay + ah / 2, ax + aw / 2}, 1);
  const torch::Tensor hasCar = batch.hasCar.unsqueeze(1);
  const torch::Tensor overlap = iou(batch.cars, corners) * hasCar;
  const torch::Tensor positive = matchedAnchors(overlap, batch.cars, hasCar, anchors);
  const torch::Tensor ignoreOverlap = iou(batch.ignores, corners) * batch.hasIgnore.unsqueeze(1);
  const torch::Tensor ignored = ~positive & ((overlap >= 0.4) | (ignoreOverlap >= 0.3));

  const torch::Tensor target = positive.to(torch::kFloat32);
  const torch::Tensor p = torch::sigmoid(logits);
  const torch::Tensor ce = F::binary_cross_entropy_with_logits(
      logits, target, F::BinaryCrossEntropyWithLogitsFuncOptions().reduction(torch::kNone));
  const torch::Tensor pt = p * target + (1 - p) * (1 - target);
  const torch::Tensor alpha = 0.25 * target + 0.75 * (1 - target);
  const torch::Tensor focal = alpha * (1 - pt).pow(2) * ce * (~ignored).to(torch::kFloat32);
  const torch::Tensor positives = target.sum().clamp_min(1);

  // The game takes a frame's best box when it passes the threshold, so each frame's strongest
  // wrong box learns to stay low and its strongest car box to stand high: focal loss alone lets
  // the one anchor in thousands that looks like a car score as high as the car.
  const torch::Tensor none = torch::full_like(logits, -30);
  const torch::Tensor strongestWrong = torch::where(~positive & ~ignored, logits, none).amax(1);
  const torch::Tensor strongestCar = torch::where(positive, logits, none).amax(1);
  const torch::Tensor carFrames = batch.hasCar.to(torch::kFloat32);
  const torch::Tensor frameLoss = F::softplus(strongestWrong).mean() +
                                  (F::softplus(-strongestCar) * carFrames).sum() / carFrames.sum().clamp_min(1);

  // The encodings the post-processing decodes: (y, x) × 10 and log (h, w) × 5 against the anchor.
  const torch::Tensor car = batch.cars.unsqueeze(1);
  const torch::Tensor cy = (car.select(2, 0) + car.select(2, 2)) / 2, cx = (car.select(2, 1) + car.select(2, 3)) / 2;
  const torch::Tensor h = (car.select(2, 2) - car.select(2, 0)).clamp_min(1e-4),
                      w = (car.select(2, 3) - car.select(2, 1)).clamp_min(1e-4);
  const torch::Tensor wanted =
      torch::stack({10 * (cy - ay) / ah, 10 * (cx - ax) / aw, 5 * torch::log(h / ah), 5 * torch::log(w / aw)}, 2);
  const torch::Tensor boxLoss =
      F::smooth_l1_loss(encodings, wanted, F::SmoothL1LossFuncOptions().reduction(torch::kNone)).sum(2);
  return {(boxLoss * target).sum() / positives, focal.sum() / positives + frameLoss};
}

// Boxes [batch, anchors, 4] (ymin, xmin, ymax, xmax) from encodings, as the post-processing
// decodes them.
torch::Tensor decode(const torch::Tensor& encodings, const torch::Tensor& anchors) {
  const torch::Tensor ay = anchors.select(1, 0), ax = anchors.select(1, 1), ah = anchors.select(1, 2),
                      aw = anchors.select(1, 3);
  const torch::Tensor cy = encodings.select(2, 0) / 10 * ah + ay, cx = encodings.select(2, 1) / 10 * aw + ax;
  const torch::Tensor h = torch::exp(encodings.select(2, 2) / 5) * ah, w = torch::exp(encodings.select(2, 3) / 5) * aw;
  return torch::stack({cy - h / 2, cx - w / 2, cy + h / 2, cx + w / 2}, 2);
}

// Focal loss leaves the car's scores low: the model ranks well, but its cars often score under
// the game's threshold of 0.5. The offset moves the threshold to where 1.5 % of the held-out
// frames without a car would pass it (the target allows 2 %), less a small margin.
ScoreCalibration calibrateScores(DetectorImpl& net, const std::vector<TruthFrame>& frames, const torch::Tensor& anchors,
                                 const Augmentation& augmentation, int threads) {
  torch::NoGradGuard noGrad;
  Augmentation plain = augmentation;
  plain.enabled = false;
  if (!plain.orientation) plain.orientation = engine::ScreenOrientation::Portrait;
  std::vector<float> cars, empties;  // the best logit of a well-placed box; the best of any box
  for (std::size_t first = 0; first < frames.size(); first += 32) {
    std::vector<std::size_t> picks(std::min<std::size_t>(32, frames.size() - first));
    std::iota(picks.begin(), picks.end(), first);
    const Batch batch = makeBatch(frames, picks, net.shape.inputSize, plain, 0, threads);
    const auto [encodings, logits] = net.forward(batch.pictures);
    const torch::Tensor boxes = decode(encodings, anchors);
    for (std::int64_t i = 0; i < logits.size(0); ++i) {
      if (batch.hasCar[i].item<bool>()) {
        const torch::Tensor placed = iou(batch.cars[i].unsqueeze(0), boxes[i])[0] >= kMatchIoU;
        cars.push_back(placed.any().item<bool>() ? logits[i].masked_select(placed).max().item<float>() : -INFINITY);
      } else if (!batch.hasIgnore[i].item<bool>()) {
        empties.push_back(logits[i].max().item<float>());
      }
    }
  }
  ScoreCalibration c;
  c.cars = static_cast<int>(cars.size());
  c.empties = static_cast<int>(empties.size());
  if (cars.empty() || empties.empty()) return c;
  std::sort(empties.begin(), empties.end());
  const float passing = empties[static_cast<std::size_t>(0.985 * static_cast<double>(empties.size() - 1))];
  c.offset = std::clamp(-passing - 0.05f, -3.0f, 3.0f);
  const auto share = [&](const std::vector<float>& v) {
    return static_cast<float>(std::count_if(v.begin(), v.end(), [&](float l) { return l + c.offset >= 0; })) /
           static_cast<float>(v.size());
  };
  c.recall = share(cars);
  c.falseRate = share(empties);
  return c;
}

// Warm-up over the first 3 % of the steps, then a cosine down to 2 % of the rate.
double learningRateAt(int step, int steps, double peak) {
  const double warm = std::max(1.0, 0.03 * steps);
  if (step < warm) return peak * (step + 1) / warm;
  const double t = (step - warm) / std::max(1.0, steps - warm);
  return peak * (0.02 + 0.98 * 0.5 * (1 + std::cos(3.14159265358979 * t)));
}

}  // namespace

TrainedDetector trainDetector(const std::vector<TruthFrame>& allFrames, const TrainingOptions& options) {
  if (allFrames.empty()) throw std::runtime_error("no frames to train on");
  // A seeded share of the frames is held out to calibrate the scores on.
  std::vector<TruthFrame> frames = allFrames, heldOut;
  const auto holdOut = static_cast<std::size_t>(options.holdOut * static_cast<float>(allFrames.size()));
  if (holdOut > 0 && holdOut < allFrames.size()) {
    std::seed_seq splitSeed{options.seed, 1u};
    std::mt19937 split(splitSeed);
    std::shuffle(frames.begin(), frames.end(), split);
    heldOut.assign(frames.end() - static_cast<std::ptrdiff_t>(holdOut), frames.end());
    frames.resize(frames.size() - holdOut);
  }
  torch::set_num_threads(std::max(1, options.threads));
  torch::manual_seed(options.seed);
  const SsdDescription& shape = options.shape;
  Detector net(shape);
  // Channels last: the CPU convolutions run about twice as fast so.
  for (torch::Tensor& p : net->parameters())
    if (p.dim() == 4) p.set_data(p.contiguous(torch::MemoryFormat::ChannelsLast));
  const std::vector<float> anchorValues = modelwriter::ssdAnchors(shape);
  const torch::Tensor anchors =
      torch::from_blob(const_cast<float*>(anchorValues.data()), {static_cast<std::int64_t>(anchorValues.size() / 4), 4})
          .clone();

  torch::optim::AdamW optimiser(net->parameters(), torch::optim::AdamWOptions(options.learningRate).weight_decay(1e-4));
  const int batchSize = std::max(1, std::min<int>(options.batch, static_cast<int>(frames.size())));
  const int perEpoch = std::max<int>(1, static_cast<int>(frames.size()) / batchSize);
  const int epochs = (options.steps + perEpoch - 1) / perEpoch;

  // The frames' order per epoch comes from the seed alone.
  const auto picksOf = [&](int step) {
    std::vector<std::size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::seed_seq epochSeed{options.seed, static_cast<unsigned>(step / perEpoch)};
    std::mt19937 shuffle(epochSeed);
    std::shuffle(order.begin(), order.end(), shuffle);
    const auto first = order.begin() + (step % perEpoch) * batchSize;
    return std::vector<std::size_t>(first, first + batchSize);
  };
  const auto batchFor = [&](int step) {
    return makeBatch(frames, picksOf(step), shape.inputSize, options.augmentation,
                     options.seed * 7919u + static_cast<unsigned>(step), options.threads);
  };

  const auto start = std::chrono::steady_clock::now();
  net->train();
  // The next batch is read while this one trains.
  std::future<Batch> next = std::async(std::launch::async, batchFor, 0);
  for (int step = 0; step < options.steps; ++step) {
    const Batch batch = next.get();
    if (step + 1 < options.steps) next = std::async(std::launch::async, batchFor, step + 1);
    for (auto& group : optimiser.param_groups())
      static_cast<torch::optim::AdamWOptions&>(group.options())
          .lr(learningRateAt(step, options.steps, options.learningRate));
    optimiser.zero_grad();
    const auto [encodings, logits] = net->forward(batch.pictures);
    const Losses losses = multiboxLoss(encodings, logits, batch, anchors);
    const torch::Tensor loss = losses.box + losses.cls;
    loss.backward();
    optimiser.step();
    if (options.progress) {
      options.progress({step / perEpoch + 1, epochs, step + 1, options.steps, loss.item<float>(),
                        losses.box.item<float>(), losses.cls.item<float>(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()});
    }
  }
  net->eval();
  TrainedDetector trained;
  trained.frames = static_cast<int>(frames.size());
  if (!heldOut.empty()) trained.scores = calibrateScores(*net, heldOut, anchors, options.augmentation, options.threads);
  trained.weights = net->exportWeights(trained.scores.offset);
  return trained;
}

}  // namespace wreckroom::training
