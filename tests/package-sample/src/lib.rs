//! Code as a user writes it, with the attribute from the published crates.

use kelvo::instrument;

#[instrument(skip(password), err, ret)]
pub fn login(user: &str, password: &str, attempt: u8) -> Result<u64, String> {
    kelvo::info!("checking");
    if password.is_empty() {
        Err("empty password".into())
    } else {
        Ok(u64::from(attempt) * 7)
    }
}
