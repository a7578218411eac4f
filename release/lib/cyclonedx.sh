# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
# CycloneDX 1.6's strict JSON schema, for release/check-sbom:   source release/lib/cyclonedx.sh
# The validator is @cyclonedx/cyclonedx-library's (Validation.JsonStrictValidator), run on Node 24
# from the npm registry, whatever Node runs npx; the library and the schema validator that it uses
# (ajv) are installed, at the versions pinned below, into a folder of their own under the user's
# cache, outside the tree.
# shellcheck disable=SC2154 # $work: make_work_folder's

pinned=(@cyclonedx/cyclonedx-library@10.5.1 ajv@8.20.0 ajv-formats@3.0.1
  ajv-formats-draft2019@1.6.1)
folder=$(echo "${pinned[*]}" | sha256sum | cut -c1-16)
folder=${XDG_CACHE_HOME:-$HOME/.cache}/taulukot/check-sbom/$folder  # one for each set of versions
node=(npx --yes -p node@24 -c)

# install_validator: the pinned library and ajv in $folder, unless they are there already; and
# the validator's script, in $work.
install_validator() {
  local install
  if [ ! -f "$folder/installed" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    install="npm install --prefix $(printf '%q' "$folder") --no-audit --no-fund --save-exact"
    "${node[@]}" "$install ${pinned[*]}" >"$work/npm.log" 2>&1 ||
      fail "npm could not install ${pinned[*]}:" "$work/npm.log"
    touch "$folder/installed"  # last, so that a broken install is made again
  fi
  cat >"$work/validate.cjs" <<'EOF'
const { Spec, Validation } = require(process.env.LIBRARY);
const fs = require('fs');
(async () => {
  const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot6);
  let invalid = 0;
  for (const file of process.argv.slice(2)) {
    const errors = await validator.validate(fs.readFileSync(file, 'utf8'));
    if (errors === null) {
      console.log(`${file}: valid CycloneDX 1.6, by its strict schema, on Node ${process.version}`);
    } else {
      invalid++;
      console.log(`${file}: NOT valid CycloneDX 1.6:\n${JSON.stringify(errors, null, 2)}`);
    }
  }
  process.exit(invalid ? 1 : 0);
})().catch((error) => { console.log(`the validator failed: ${error.stack}`); process.exit(2); });
EOF
}

# validate_sboms SBOM...: each is valid CycloneDX 1.6, by its strict schema, or the check fails.
validate_sboms() {
  export LIBRARY=$folder/node_modules/@cyclonedx/cyclonedx-library
  "${node[@]}" "node $(printf '%q ' "$work/validate.cjs" "$@")" >"$work/valid.log" 2>&1 ||
    fail "the SBOMs are not all valid CycloneDX 1.6:" "$work/valid.log"
  cat "$work/valid.log"
}
