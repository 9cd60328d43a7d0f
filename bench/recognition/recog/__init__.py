"""Recognition corpus: drawings with known answers, and the scorer that reads them."""
