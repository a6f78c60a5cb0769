#include "ads/core/PennantAnswerDecoder.h"

#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

void PennantAnswerDecoder::perform(Work work) const {
    core::WorkQueue::shared().perform(std::move(work));
}

void PennantAnswerDecoder::decode(core::Data data, Completion completion) const {
    perform([data = std::move(data), completion = std::move(completion)]() mutable -> std::function<void()> {
        // One deserializer for the worker's life (it keeps its working memory between answers),
        // never destroyed, since the worker may still run while the process exits.
        static const auto* deserializer =
            new std::shared_ptr<CJSONDeserializer>(CJSONDeserializer::deserializer());
        auto answer = (*deserializer)->deserializeAsDictionary(data);
        return [completion = std::move(completion), answer = std::move(answer)]() mutable {
            completion(std::move(answer));
        };
    });
}

void PennantAnswerDecoder::decodeImage(core::Data data, ImageCompletion completion) const {
    perform([data = std::move(data), completion = std::move(completion)]() mutable -> std::function<void()> {
        auto image = gfx::Image::decode(data);
        return [completion = std::move(completion), image = std::move(image)]() mutable {
            completion(std::move(image));
        };
    });
}
