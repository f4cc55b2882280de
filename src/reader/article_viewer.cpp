#include "reader/article_viewer.h"

#include "platform/dos.h"
#include "platform/xms.h"

namespace skarnvale {

uint16_t XmsBlock = kNoXmsHandle;

namespace {

platform::dos::ExitStep savedExitStep = nullptr;

void ReleaseXmsBlock() {
  platform::dos::SetExitProc(savedExitStep);
  if (XmsBlock != kNoXmsHandle) {
    platform::xms::Free(XmsBlock);
    XmsBlock = kNoXmsHandle;
  }
}

}  // namespace

void InitArticleReader() {
  XmsBlock = kNoXmsHandle;
  savedExitStep = platform::dos::GetExitProc();
  platform::dos::SetExitProc(ReleaseXmsBlock);
}

bool AllocateXmsBlock() {
  uint16_t handle = kNoXmsHandle;
  if (!platform::xms::Allocate(kXmsBlockKb, handle)) return false;
  XmsBlock = handle;
  return true;
}

}  // namespace skarnvale
