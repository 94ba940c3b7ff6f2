# Short summaries of the results, as dplR's rwi.stats gives a chronology's:
# the figures a reader quotes (r with n and p, the synchronicity, the
# years), never the daily rows. The lists stay lists: r$yearly, r$daily.

.fixed <- function(x, digits) if (is.null(x) || is.na(x)) "NA" else formatC(x, format = "f", digits = digits)

.p_text <- function(p) {
  if (is.null(p) || is.na(p)) return("p undefined")
  if (p < 0.001) "p < 0.001" else paste0("p = ", formatC(p, format = "f", digits = 3))
}

.p_of <- function(r, n) {
  if (is.na(r) || is.na(n)) return(NA_real_)
  .core("arbolab_correlation_p_", as.double(r), as.integer(n))
}

summary.arbolab_run <- function(object, ...) {
  s <- object$site
  structure(list(first_year = s$first_year, last_year = s$last_year, climate = s$climate_kind,
                 chronology = s$chronology_kind, latitude = s$latitude,
                 agreement = data.frame(r = object$r, n = object$n, p = object$p,
                                        synchronicity = object$synchronicity),
                 years = nrow(object$yearly), days = nrow(object$daily), gaps = length(s$gaps)),
            class = "summary.arbolab_run")
}

print.summary.arbolab_run <- function(x, ...) {
  cat("arbolab run ", x$first_year, "-", x$last_year, " (", x$climate, ", ", x$chronology,
      if (nzchar(x$latitude)) paste0(", latitude ", x$latitude), ")\n", sep = "")
  a <- x$agreement
  cat("  r = ", .fixed(a$r, 3), " (n = ", a$n, ", ", .p_text(a$p), "), synchronicity ",
      .fixed(a$synchronicity, 1), " %\n", sep = "")
  cat("  yearly: ", x$years, " years; daily: ", x$days, " days", if (x$gaps > 0) paste0("; climate gaps: ", x$gaps),
      "\n", sep = "")
  invisible(x)
}

print.arbolab_run <- function(x, ...) {
  print(summary(x))
  invisible(x)
}

summary.arbolab_calibration <- function(object, ...) {
  st <- object$statistics
  m <- object$summary
  best <- st[st$set == "best", , drop = FALSE]
  parts <- c(calibration = "calibration", verification = "verification", all = "all years")
  rows <- lapply(names(parts), function(k) {
    r <- best[[paste0(k, "_r")]]
    n <- best[[paste0(k, "_years")]]
    data.frame(r = r, n = n, p = .p_of(r, n), synchronicity = best[[paste0(k, "_synchronicity")]],
               row.names = parts[[k]])
  })
  agreement <- do.call(rbind, rows)
  if (is.na(m$verification_first)) agreement <- agreement[rownames(agreement) != "verification", , drop = FALSE]
  structure(list(calibration = c(m$calibration_first, m$calibration_last),
                 verification = c(m$verification_first, m$verification_last), method = m$method,
                 runs = m$runs, seconds = m$seconds, stopped = object$stopped, agreement = agreement,
                 RE = best$RE, CE = best$CE, expected_verification_r = object$expected_verification_r,
                 parameters = object$parameters[, c("key", "start", "best", "low", "high", "identifiable")],
                 notes = object$notes),
            class = "summary.arbolab_calibration")
}

print.summary.arbolab_calibration <- function(x, ...) {
  cat("arbolab calibration ", x$calibration[1], "-", x$calibration[2],
      if (!is.na(x$verification[1])) paste0(", verification ", x$verification[1], "-", x$verification[2]),
      ": method ", x$method, ", ", format(x$runs, big.mark = ","), " runs in ", .fixed(x$seconds, 1), " s",
      if (isTRUE(x$stopped)) ", stopped: the best set so far", "\n", sep = "")
  a <- x$agreement
  shown <- data.frame(r = vapply(a$r, .fixed, "", 3), n = a$n, p = vapply(a$p, .p_text, ""),
                      synchronicity = paste(vapply(a$synchronicity, .fixed, "", 1), "%"), row.names = rownames(a))
  cat("best set:\n")
  print(shown, right = TRUE)
  if (!is.na(x$RE)) cat("RE ", .fixed(x$RE, 3), ", CE ", .fixed(x$CE, 3), "\n", sep = "")
  cat("expected verification r (cross-validated): ",
      if (is.na(x$expected_verification_r)) "not computed (folds = 0)" else .fixed(x$expected_verification_r, 3),
      "\n", sep = "")
  p <- x$parameters
  # Every free parameter while they are few, else the ones the fit moved.
  few <- nrow(p) <= 6
  shown <- if (few) p else p[p$start != p$best, , drop = FALSE]
  moved <- paste0(shown$key, " ", vapply(shown$start, format, ""), " -> ", vapply(shown$best, format, ""), collapse = ", ")
  if (nrow(p) > 0 && few) cat(nrow(p), " free: ", moved, "\n", sep = "")
  if (!few) cat(nrow(p), " free, ", nrow(shown), " moved", if (nrow(shown) > 0) paste0(": ", moved), "\n", sep = "")
  if (length(x$notes) > 0) cat(length(x$notes), " note(s): see $notes\n", sep = "")
  invisible(x)
}

print.arbolab_calibration <- function(x, ...) {
  print(summary(x))
  invisible(x)
}

summary.arbolab_pseudo_proxy <- function(object, ...) {
  m <- object$summary
  p <- object$parameters
  structure(list(cases = m$cases, noise_r = m$noise_r, noise_r_from = m$noise_r_from, seconds = m$seconds,
                 stopped = isTRUE(object$stopped),
                 verification_r = c(start = m$mean_start_r, truth = m$mean_truth_r, fitted = m$mean_fitted_r),
                 share_of_gain = m$share_of_gain, below_start = m$below_start, kept_start = m$kept_start,
                 not_converged = m$not_converged, estimate_error = m$estimate_error, estimate_floor = m$estimate_floor,
                 recovery = p[p$moved > 0, c("key", "moved", "recovered", "moved_wrongly"), drop = FALSE]),
            class = "summary.arbolab_pseudo_proxy")
}

print.summary.arbolab_pseudo_proxy <- function(x, ...) {
  cat("arbolab pseudo-proxy study: ", x$cases, " cases, noise r ", .fixed(x$noise_r, 2), " (", x$noise_r_from, "), ",
      .fixed(x$seconds, 1), " s", if (x$stopped) ", stopped: the cases finished", "\n", sep = "")
  v <- x$verification_r
  cat("  mean verification r: start ", .fixed(v[["start"]], 3), ", truth ", .fixed(v[["truth"]], 3), ", fitted ",
      .fixed(v[["fitted"]], 3), "\n", sep = "")
  cat("  share of the attainable gain: ",
      if (is.na(x$share_of_gain)) "undefined (the truths verify no better than the start)"
      else paste0(formatC(100 * x$share_of_gain, format = "f", digits = 0), " %"), "\n", sep = "")
  cat("  below start - 0.05: ", x$below_start, "; start kept: ", x$kept_start,
      if (isTRUE(x$not_converged > 0)) paste0("; not converged: ", x$not_converged), "\n", sep = "")
  cat("  mean |expected - verification r|: ",
      if (is.na(x$estimate_error)) "not computed (folds = 0)" else .fixed(x$estimate_error, 3),
      " (floor ", .fixed(x$estimate_floor, 3), ")\n", sep = "")
  r <- x$recovery
  if (nrow(r) > 0) cat("  recovered: ", paste0(r$key, " ", r$recovered, "/", r$moved, collapse = ", "), "\n", sep = "")
  invisible(x)
}

print.arbolab_pseudo_proxy <- function(x, ...) {
  print(summary(x))
  invisible(x)
}
