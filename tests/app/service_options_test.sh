#!/bin/sh
# The service options reach the clients: the main menu logs the deep link, consent "no" (the
# command line's, over the environment's "yes") keeps nothing, and a consent value that is
# neither "yes" nor "no" is refused, from the environment and from the command line.
# Usage: service_options_test.sh WRECKROOM SCRATCH_FOLDER
set -u
wreckroom=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1

status=0
fail() {
  echo "$*"
  status=1
}

# The deep link is read in the main menu, the analytics client starts in the game scene.
out=$(WRECKROOM_ANALYTICS_CONSENT=yes "$wreckroom" --data-dir "$scratch/no" --analytics-consent no \
  --open-url 'wreckroom://level?levelIndex=4&from=mail' scene MainMenu --frames 5) || fail "the main menu failed: $out"
printf '%s\n' "$out" |
  grep -qxF 'Deeplink params : {"canonicalUrl":"wreckroom://level"}{"controlParams":{"levelIndex":"4","from":"mail"}}' ||
  fail "no deep-link line in: $out"
out=$(WRECKROOM_ANALYTICS_CONSENT=yes "$wreckroom" --data-dir "$scratch/no" --analytics-consent no \
  scene Level_1 --frames 5) || fail "the game scene failed: $out"
printf '%s\n' "$out" | grep -qx 'Started Orbit Analytics Sample with user ID: ' || fail "no start-up without an ID in: $out"
[ -e "$scratch/no/analytics" ] && fail "without consent the analytics folder was made"

err=$(WRECKROOM_ANALYTICS_CONSENT=maybe "$wreckroom" --data-dir "$scratch/maybe" scene MainMenu --frames 5 2>&1 >/dev/null)
rc=$?
[ "$rc" -eq 1 ] || fail "WRECKROOM_ANALYTICS_CONSENT=maybe: exit code $rc"
printf '%s\n' "$err" | grep -qxF 'wreckroom: WRECKROOM_ANALYTICS_CONSENT must be "yes" or "no", not "maybe"' ||
  fail "WRECKROOM_ANALYTICS_CONSENT=maybe: standard error: $err"

"$wreckroom" --data-dir "$scratch/maybe" --analytics-consent maybe >/dev/null 2>&1
rc=$?
[ "$rc" -gt 100 ] || fail "--analytics-consent maybe: exit code $rc"
exit $status
