#include "transfer.h"

#include "crc32/crc32.h"

namespace velpack {

void Transfer::Begin(const Blocks& blocks, const VelpackStream* stream, std::uint32_t cbUnpacked) {
    Begin(blocks, nullptr, 0, 0, cbUnpacked);
    stream_ = stream;
}

void Transfer::Begin(const Blocks& blocks, HWND hwnd, std::int32_t hIn, std::int32_t hOut,
                     std::uint32_t cbUnpacked) {
    stream_ = nullptr;
    hwnd_ = hwnd;
    io_ = blocks.transfer;
    out_ = blocks.outputBuffer;
    outCount_ = 0;
    hIn_ = hIn;
    hOut_ = hOut;
    cbUnpacked_ = cbUnpacked;
    totalRead_ = 0;
    crcRegister_ = zipcrc::kPreset;
    lastCrc_ = 0;
}

std::uint32_t Transfer::ReadInput(std::uint8_t* place, std::uint32_t count) {
    std::int32_t done = 0;
    if (stream_) {
        done = stream_->read ? stream_->read(stream_->context, place, static_cast<std::int32_t>(count)) : 0;
    } else {
        done = SendBlock(UM_READBLOCK, hIn_, place, static_cast<std::int32_t>(count));
        // A handler that continued on another handle (a changed medium) is followed.
        if (done > 0) hIn_ = io_->hFile;
    }
    if (done <= 0) return 0;  // end of input, or the handler's failure mark -1
    // A handler claiming more than was asked for must not push the window past its end.
    const std::uint32_t delivered = static_cast<std::uint32_t>(done) > count ? count : static_cast<std::uint32_t>(done);
    crcRegister_ = zipcrc::Update(crcRegister_, place, delivered);
    lastCrc_ = ~crcRegister_;
    totalRead_ += delivered;
    SendProgress();
    return delivered;
}

std::int32_t Transfer::SendBlock(platform::UINT message, std::int32_t handle, std::uint8_t* buffer, std::int32_t count) {
    io_->hwndOwner = LowWord(hwnd_);
    io_->hFile = handle;
    io_->cbRequested = count;
    io_->cbDone = 0;
    io_->lpBuffer = buffer;
    SendMessage(hwnd_, message, 0, LParamOf(io_));
    return io_->cbDone;
}

void Transfer::SendProgress() {
    // The size is the caller's estimate: a zero size or a file that grew must not
    // divide by zero or push the gauge past 100.
    std::uint64_t percent = 100;
    if (cbUnpacked_ != 0) percent = totalRead_ * 100 / cbUnpacked_;
    if (percent > 100) percent = 100;
    if (!stream_) SendMessage(hwnd_, UM_PROGRESS, static_cast<platform::WPARAM>(percent), 0);
    else if (stream_->progress) stream_->progress(stream_->context, static_cast<std::uint32_t>(percent));
}

void Transfer::FlushPacked() {
    if (outCount_ == 0) return;
    if (stream_) {
        if (stream_->write) stream_->write(stream_->context, out_, static_cast<std::int32_t>(outCount_));
        outCount_ = 0;
        return;
    }
    SendBlock(UM_WRITEBLOCK, hOut_, out_, static_cast<std::int32_t>(outCount_));
    // The handler may have moved the output to another handle; later writes follow it.
    hOut_ = io_->hFile;
    outCount_ = 0;
}

}  // namespace velpack
